// The main menu: the list of offered taglines above the menu box; a digit
// takes a listed line, T gathers ten more, S searches, W asks for a personal
// tagline, until a chosen line passes the filters and is accepted. RunDoor
// runs it after the first gathering.
#pragma once

namespace app {

void ShowMainMenu();  // the menu box, rows 15 to 21
// Waits for 0 to 9, S, T or W (either case), upper-cased; leaves it in
// MenuKey and returns it.
char ReadMenuKey();
// Returns only with TagAccepted true and ChosenTag prepared for the message.
void RunMainMenu();

}  // namespace app
