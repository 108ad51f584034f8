#pragma once
// A fixed picture of every screen primitive in mode 12, for looking at the
// screen code with one's own eyes (marlovex --test-card).

namespace pc {

void drawTestCard();

}  // namespace pc
