#pragma once
// What differs between the standard question table `qvx` and the advanced
// table `advanced`: the editor and the viewer are one algorithm run over
// either description.
#include <cstdint>

#include "editor/bound_form.h"
#include "editor/record_fields.h"
#include "editor/screens.h"
#include "schema/schemas.h"

// One text of the viewer's question screen: a fixed label, or the field of
// that name (the number field shows the visible question number, every other
// field its value as stored). Items are drawn in table order.
struct VIEW_ITEM {
    int16_t row;
    int16_t col;
    uint16_t attr;
    const char* label;  // or null for a field
    const char* field;
};

struct QUESTION_TABLE {
    const TABLE_SCHEMA* schema;
    int16_t number_field;
    int16_t line_field;  // question line 1, shown in the question list
    // The question buffers and the record fields they edit: every field of
    // the table but the number.
    const FIELD_BINDING* bindings;
    int binding_count;
    // The form: the number row, then one row per binding, in binding order.
    const ROW_LAYOUT* layouts;
    const char* view_hint;  // under the number prompt of modify mode
    const char* quit_hint;  // above the form
    // The question screen below the hints, after the items both tables share.
    const VIEW_ITEM* view_items;
    int view_item_count;
};

extern const QUESTION_TABLE qvx_table;
extern const QUESTION_TABLE advanced_table;

// The editor of question_editor and advanced_editor.
void run_question_editor(const QUESTION_TABLE& table, QUESTION_MODE mode);
// The viewer of question_viewer and advanced_viewer.
void run_question_viewer(const QUESTION_TABLE& table);
