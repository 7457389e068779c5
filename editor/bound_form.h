#pragma once
// Form rows for fields bound to a table: a screen gives where each row stands
// and which hooks it has, and the buffer, width and character class come from
// the field's binding and rule, so that a width is written once, in the rule.
#include <cstdint>

#include "editor/record_fields.h"
#include "forms/form.h"

// A row's F1 help is its rule's, shown until a key (show_field_help).
struct ROW_LAYOUT {
    int16_t label_row;
    int16_t label_col;
    const char* label;
    int16_t field_row;
    int16_t field_col;
    FIELD_HELP help;
    int16_t (*validate)(FORMFIELD* row);
    bool flows = false;  // text typed past the end goes on in the next row
};

// The form row that edits buffer under rule.
FORMFIELD rule_form_row(const ROW_LAYOUT& layout, char* buffer, const FIELD_RULE& rule);

// Fills form with one row per binding: row i stands where layouts[i] says and
// edits bindings[i] under its field's rule among rules.
void build_bound_form(const ROW_LAYOUT* layouts, const FIELD_BINDING* bindings, int count, const FIELD_RULE* rules,
                      FORMFIELD* form);
