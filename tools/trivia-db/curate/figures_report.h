#pragma once
// The figures of trivia-db stats as people read them, and as JSON for
// scripts.
#include <ostream>
#include <string>
#include <vector>

#include "tools/trivia-db/curate/table_figures.h"

// One block per table: its name, then a line per figure.
void write_figures_text(const TABLE_FIGURES& figures, std::ostream& out);

// One JSON object holding an object per table, by name; a table whose
// figures could not be gathered holds {"error": WHY}. Texts in UTF-8.
struct TABLE_REPORT {
    TABLE_FIGURES figures;
    std::string error;  // "" when the figures were gathered
};
void write_figures_json(const std::vector<TABLE_REPORT>& tables, std::ostream& out);
