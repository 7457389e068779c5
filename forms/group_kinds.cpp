// The control kinds the focus group can run: one entry per kind. A kind
// missing here is skipped by the group: its slots are never sent messages
// and never take the focus.
#include "forms/group.h"
#include "forms/group_kinds.h"
#include "toolkit/button.h"
#include "toolkit/check_box.h"
#include "toolkit/date_field.h"
#include "toolkit/line_edit.h"
#include "toolkit/list.h"
#include "toolkit/menu.h"
#include "toolkit/radio_group.h"

namespace {

// The slot's extra must point to a filled GROUP_CUSTOM, since neither it nor proc is tested here.
// kind_extra_last_key reads the same descriptor after MSG_RUN, so proc has to store last_key
// before it returns.
int16_t custom_send(uint16_t message, void* control, void* extra) {
    auto* custom = static_cast<GROUP_CUSTOM*>(extra);
    return custom->proc(message, control, custom);
}

// The group calls send and last_key without a null test, so every entry needs both; set_attrs and
// set_focus are tested and may be null. In kind_set_attrs the first member takes the normal
// attribute and the rest the highlight: an edit slot's prompt gets a and its field gets b.
const GROUP_KIND kinds[] = {
    {GROUP_KIND_EDIT, kind_send<EDITCTL, edit_proc>, kind_last_key<EDITCTL>, kind_set_attrs<EDITCTL, &EDITCTL::prompt_attr, &EDITCTL::attr>, nullptr},
    {GROUP_KIND_LIST, kind_send<LISTCTL, list_proc>, kind_last_key<LISTCTL>, kind_set_attrs<LISTCTL, &LISTCTL::attr, &LISTCTL::sel_attr, &LISTCTL::scroll_attr, &LISTCTL::title_attr>, nullptr},
    {GROUP_KIND_BUTTON, kind_send<BUTTONCTL, button_proc>, kind_last_key<BUTTONCTL>, kind_set_attrs<BUTTONCTL, &BUTTONCTL::attr, &BUTTONCTL::focus_attr>, kind_set_focus<BUTTONCTL, &BUTTONCTL::focused>},
    {GROUP_KIND_CHECK, kind_send<CHECKCTL, check_proc>, kind_last_key<CHECKCTL>, kind_set_attrs<CHECKCTL, &CHECKCTL::attr>, nullptr},
    {GROUP_KIND_RADIO, kind_send_extra<const RADIOITEM, RADIOCTL, radio_proc>, kind_extra_last_key<RADIOCTL>, kind_extra_set_attrs<RADIOCTL, &RADIOCTL::attr>, nullptr},
    {GROUP_KIND_MENU, kind_send<MENUCTL, menu_proc>, kind_last_key<MENUCTL>, kind_set_attrs<MENUCTL, &MENUCTL::attr, &MENUCTL::sel_attr, &MENUCTL::scroll_attr, &MENUCTL::title_attr>, nullptr},
    {GROUP_KIND_DATE, kind_send<DATECTL, date_proc>, kind_last_key<DATECTL>, kind_set_attrs<DATECTL, &DATECTL::attr, &DATECTL::sel_attr>, nullptr},
    {GROUP_KIND_CUSTOM, custom_send, kind_extra_last_key<GROUP_CUSTOM>, nullptr, nullptr},
};

}  // namespace

// Entries are matched by value, not position, so 100 needs no filler entries after 7. The pointer
// refers to the static table and stays valid.
const GROUP_KIND* group_kind(uint16_t kind) {
    for (const GROUP_KIND& entry : kinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}
