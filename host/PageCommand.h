#pragma once

// `ferrowind-host page TYPE [SETTINGS]`: shows a type's settings page and the string it gives back.
int RunPageCommand(int argc, char** argv);
