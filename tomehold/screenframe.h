// The frame every full screen of the program has (Add Books, Edit Books, Book Transactions,
// the find window, Change Colors' sample form).
#pragma once

#include "korva/owindow.h"
#include "tomehold/colours.h"

// The title at the left of the top frame in the given colours, the shadow down and right,
// kept between row 2 and the row above the status row, closed by its box or Alt+F3, never
// dragged, resized or expanded.
void screenframe(oWindow& w, const char* title, const colourpair& titlecolours);
