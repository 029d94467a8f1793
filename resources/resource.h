// Resource ids shared by nyvel.rc and the code that loads the resources.
// NOTE: windres reads this too: preprocessor definitions only.
#define IDI_APP_ICON 101
