#pragma once
// Reset of the kept port state, for the headless backend.
void ports_reset();
