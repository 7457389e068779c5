#include "editor/bound_form.h"

#include <set>
#include <string>

#include "editor/form_hooks.h"
#include "toolkit/line_edit.h"

// The schema names its character classes with bits of its own, because it
// may not depend on the toolkit; they must be the line editor's.
static_assert(FIELD_ANY_CHARACTER == CLASS_ANY);
static_assert(FIELD_LETTER == CLASS_LETTERS);
static_assert(FIELD_DIGIT == CLASS_DIGITS);
static_assert(FIELD_CAPITALS == CLASS_UPPER);

namespace {

// The help texts of every form row built so far, each kept once for the
// program's run: the rows point into them.
const char* kept_help_text(const std::string& text) {
    static std::set<std::string> texts;
    return texts.insert(text).first->c_str();
}

}  // namespace

FORMFIELD rule_form_row(const ROW_LAYOUT& layout, char* buffer, const FIELD_RULE& rule) {
    return {layout.label_row,
            layout.label_col,
            layout.label,
            layout.field_row,
            layout.field_col,
            buffer,
            rule.width,
            rule.char_class,
            show_field_help,
            layout.validate,
            kept_help_text(field_help(rule, layout.help)),
            layout.flows};
}

void build_bound_form(const ROW_LAYOUT* layouts, const FIELD_BINDING* bindings, int count, const FIELD_RULE* rules,
                      FORMFIELD* form) {
    for (int i = 0; i < count; ++i) form[i] = rule_form_row(layouts[i], bindings[i].buffer, rules[bindings[i].field]);
}
