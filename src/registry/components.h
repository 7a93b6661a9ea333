#pragma once

// Every component kind by the name scene files use, registered in one place for every program.

namespace strilka {

// Fills the component registry once; later calls do nothing.
void RegisterAllComponents();

}  // namespace strilka
