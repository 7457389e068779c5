// Commands whose screens are still being built: each returns to the main
// menu at once. A command's body here is removed when its screen lands.
#include "editor/screens.h"

void initialise_data_files() {}
void user_editor() {}
void question_editor(int) {}
void question_viewer() {}
void advanced_editor(int) {}
void advanced_viewer() {}
