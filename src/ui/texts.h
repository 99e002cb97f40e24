#pragma once

// Every text the user reads in the tray menu, the events window, the alerts
// and the export, in one place, for every front end. UTF-8.

namespace kestrelbay::texts {

// The escapes below must come out as UTF-8 (MSVC wants /utf-8 for that).
static_assert(sizeof("\u2022") == 4 && sizeof("\U0001F9EA") == 5, "texts must be compiled as UTF-8");

inline constexpr char appName[] = "Kestrelbay";

// The status item and its menu.
inline constexpr char pausedToolTip[] = "Kestrelbay: monitoring paused";
inline constexpr char menuHeading[] = "Kestrelbay - Focus Monitor";
inline constexpr char countActive[] = "Monitoring Active \u2022 "; // then the count
inline constexpr char countPaused[] = "Monitoring Paused \u2022 ";
inline constexpr char countEvents[] = " events";
inline constexpr char showEvents[] = "Show Events & Stats";
inline constexpr char testFocusDetection[] = "Test Focus Detection";
inline constexpr char exportEvents[] = "Export Events to CSV";
inline constexpr char aboutEntry[] = "About Kestrelbay";
inline constexpr char launchAtLogin[] = "Launch at Login";
inline constexpr char quit[] = "Quit Kestrelbay";

// What became of monitoring, told in the desktop.
inline constexpr char pausedHeadline[] = "Kestrelbay paused monitoring";
inline constexpr char resumedHeadline[] = "Kestrelbay is monitoring again";

// Said once on the warnings when the session has no tray to show the icon in.
inline constexpr char noTrayMessage[] =
    "Kestrelbay: no system tray found, so the events window is open instead, with every command of the "
    "tray menu; closing it quits Kestrelbay. Monitoring goes on.\n";
// Said when the desktop's panel took our item away.
inline constexpr char noPanelMessage[] =
    "Kestrelbay: its item in the desktop's top bar is gone, so the events window is open instead, with "
    "every command of the tray menu; closing it quits Kestrelbay. Monitoring goes on.\n";
// Said on the warnings when a tray turns up after all.
inline constexpr char trayFoundMessage[] =
    "Kestrelbay: a system tray appeared; Kestrelbay's icon is in it now.\n";
// Above the report of the events window that carries every command.
inline constexpr char standaloneNotice[] =
    "There is no system tray on this desktop, so this window holds every "
    "command of Kestrelbay. Closing it quits Kestrelbay.";

inline constexpr char ok[] = "OK";
inline constexpr char cancel[] = "Cancel";

// Launch at Login.
inline constexpr char loginFailedMessage[] = "Launch at Login Failed";
inline constexpr char loginFailedDetails[] = "Could not update the Launch at Login setting:\n";

// The manual test entry.
inline constexpr char testEntryName[] = "TEST \u2014 Manual test entry";
inline constexpr char testEntryId[] = "com.kestrelbay.test";
inline constexpr char testEntryAddedMessage[] = "Test Entry Added";
inline constexpr char testEntryAddedDetails[] = "A test event was added to the log.\n\n"
                                                "To see real focus detection:\n"
                                                "1. Click OK to close this dialog\n"
                                                "2. Switch to a few other apps (Alt+Tab or the taskbar)\n"
                                                "3. Open \"Show Events & Stats\" to see the log\n\n"
                                                "Quick switches under 2 seconds are marked with *.";
inline constexpr char testEntryButton[] = "OK \u2014 Got it!";

// The export.
inline constexpr char noEventsMessage[] = "No Events to Export";
inline constexpr char noEventsFromMenu[] = "There are no focus events recorded yet.\n\n"
                                           "Use Kestrelbay for a while, then try exporting again.";
inline constexpr char noEventsFromWindow[] = "There are no focus events recorded yet. "
                                             "Use Kestrelbay for a while, then try exporting again.";
inline constexpr char savePanelTitle[] = "Export Focus Events";
inline constexpr char proposedNameStart[] = "Kestrelbay-Events-"; // then the short date
inline constexpr char proposedNameEnd[] = ".csv";
inline constexpr char csvFilter[] = "CSV files (*.csv)";
inline constexpr char csvSuffix[] = "csv";
inline constexpr char exportFailedMessage[] = "Export Failed";
inline constexpr char exportFailedDetails[] = "Could not save the file:\n";
inline constexpr char exportedMessage[] = "Export Successful";
inline constexpr char exportedDetails[] = "Focus events exported to:\n"; // then the path
inline constexpr char exportedFromMenu[] =
    "\n\nYou can open this file in Excel, Numbers, or any text editor.";
inline constexpr char exportedFromWindow[] = "\n\nOpen in Excel, Numbers, or any spreadsheet app.";
inline constexpr char openFile[] = "Open File";
inline constexpr char close[] = "Close";

// The events window and its report.
inline constexpr char eventsWindowTitle[] = "Kestrelbay - Focus Monitor";
inline constexpr char stealTestButton[] = "\U0001F9EA Test Focus Steal";
inline constexpr char clearButton[] = "\U0001F5D1 Clear Events";
inline constexpr char exportButton[] = "\U0001F4E4 Export CSV";
inline constexpr char reportHeading[] = "STATISTICS\nTotal Events: "; // then the count
inline constexpr char reportTopApps[] = "  \u2022  Top Apps: ";
inline constexpr char reportNote[] = "\nNote: Events are not saved to disk \u2014 export before quitting.\n";
inline constexpr char reportListHeading[] = "\nFOCUS EVENTS  (* = quick switch under 2s)\n";
inline constexpr char reportRule[] = "\u2500"; // sixty of them
inline constexpr char reportNoEvents[] =
    "No events recorded yet.\nSwitch between apps to see focus changes here.";

// The focus-steal test.
inline constexpr char stealTestTitle[] = "Focus Steal Test";
inline constexpr char stealTestMessage[] = "Testing Focus Steal\n\nThis window will close automatically.";

// About.
inline constexpr char aboutTitle[] = "About Kestrelbay";
inline constexpr char aboutVersion[] = "Version "; // then the version
inline constexpr char aboutSummary[] =
    "Records every change of the active application and marks quick switches, which may be focus steals.";
inline constexpr char aboutIcon[] = "Kestrelbay icon";

} // namespace kestrelbay::texts
