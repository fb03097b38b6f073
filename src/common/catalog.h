// Every settings file, section and key that the two programs read or write, with
// the value a missing key stands for. No other module spells one of these names.
//
// A key that belongs to a numbered thing is its stem followed by the number in
// plain decimal digits: active_key(7) is "Active7". The number may be given as an
// integer or as the decimal text a caller already holds (the selected
// configuration is kept as text; the empty text gives the bare stem, as for
// "rebootfrom" without a source configuration).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace common::catalog {

// The number of a numbered key or name: an integer, or its decimal text as is.
class KeyNumber {
 public:
  KeyNumber(int number) : text_(std::to_string(number)) {}
  KeyNumber(std::string_view text) : text_(text) {}
  KeyNumber(const char* text) : text_(text) {}
  KeyNumber(const std::string& text) : text_(text) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The main settings file in the data directory, all in one section.
inline constexpr std::string_view kSettingsFile = "KTOSWD.INI";
inline constexpr std::string_view kSetupSection = "Swapdesk_Setup";
inline constexpr std::string_view kCompressConfigs = "Compress_Configs";
inline constexpr std::int16_t kCompressConfigsDefault = 0;
inline constexpr std::string_view kPkzipPath = "PKZIP_Path";
inline constexpr std::string_view kSwdCurrent = "SWD_CURRENT";
inline constexpr std::int16_t kSwdCurrentDefault = -1;
inline constexpr std::string_view kHighlightColor = "HIbcolor";
inline constexpr std::string_view kHighlightColorDefault = "yellow";
inline constexpr std::string_view kShiftKey = "ShiftKey";

std::string active_key(KeyNumber n);            // "Active" + n
inline constexpr std::int16_t kActiveDefault = 0;
std::string swd_txt_key(KeyNumber n);           // "SWD" + n + "_TXT"
std::string osgi_key(KeyNumber n);              // "osgi" + n
inline constexpr std::int16_t kOsgiDefault = 0;
std::string sos_key(KeyNumber n);               // "sos" + n
inline constexpr std::int16_t kSosDefault = 1;
std::string sosprompt_key(KeyNumber n);         // "sosprompt" + n
inline constexpr std::int16_t kSospromptDefault = 0;
std::string rebootfrom_key(KeyNumber n);        // "rebootfrom" + n
std::string rebootpromptfrom_key(KeyNumber n);  // "rebootpromptfrom" + n
std::string rebootto_key(KeyNumber n);          // "rebootto" + n
std::string rebootpromptto_key(KeyNumber n);    // "rebootpromptto" + n
inline constexpr std::int16_t kRebootDefault = 0;        // the four reboot keys
std::string pwd_key(KeyNumber n);               // "pwd" + n
std::string visible_key(KeyNumber n);           // "visible" + n
inline constexpr std::int16_t kVisibleDefault = 1;

// Form positions: the form name + "L" and + "T", -1 when missing. The starter
// keeps them in the main settings file, the back-out utility in the Tweakpad
// settings file under kBackoutSetupSection.
inline constexpr std::string_view kSelectionForm = "DOSSTRT";
inline constexpr std::string_view kSplashForm = "CENTER";
inline constexpr std::string_view kBackoutForm = "BACKOUT";
std::string left_key(std::string_view form_name);
std::string top_key(std::string_view form_name);
inline constexpr std::int16_t kPositionDefault = -1;

// The user file in the Windows directory.
inline constexpr std::string_view kUserFile = "SWDUSER.INI";
inline constexpr std::string_view kUserSection = "SWDUSER";
inline constexpr std::string_view kLastUser = "Last_User";

// The data directory's per-configuration names.
std::string config_dir(KeyNumber n);    // "SWD" + n + "\"
std::string archive_name(KeyNumber n);  // "SWD" + n + ".ZIP"
std::string files_ini(KeyNumber n);     // "FILES" + n + ".INI": the file list
std::string incl_ini(KeyNumber n);      // "INCL" + n + ".INI": the include list
inline constexpr std::string_view kGlobalIncludeFile = "INCLGLBL.INI";
// A save builds its copies beside the saved ones before they take their place.
std::string staged_dir(KeyNumber n);    // "~SWD" + n + ".NEW\"
std::string staged_files(KeyNumber n);  // "FILES" + n + ".STG": the staged file list
std::string replaced_dir(KeyNumber n);  // "~SWD" + n + ".OLD\": the saved copies a commit replaced
std::string packed_dir(KeyNumber n);    // "~SWD" + n + ".PAK\": the names a staged pack took in

// The switch journal in the data directory.
inline constexpr std::string_view kJournalFile = "SWDJRNL.INI";
inline constexpr std::string_view kJournalSection = "Switch_Journal";
inline constexpr std::string_view kJournalStep = "Step";
inline constexpr std::string_view kJournalCommit = "Commit";
inline constexpr std::string_view kJournalRestore = "Restore";
inline constexpr std::string_view kJournalConfig = "Config";
inline constexpr std::string_view kJournalSource = "Source";
inline constexpr std::string_view kJournalPacked = "Packed";

// The file list of a configuration.
inline constexpr std::string_view kCopyFilesSection = "Copy_Files";
std::string s_key(KeyNumber k);  // "S" + k: the copy's name in the configuration directory
std::string d_key(KeyNumber k);  // "D" + k: the path it came from
std::string g_key(KeyNumber k);  // "G" + k: the title of a group file

// The include lists (global and per configuration); "Number" also counts the file list.
inline constexpr std::string_view kIncludeSection = "INCLUDE";
inline constexpr std::string_view kNumber = "Number";
inline constexpr std::int16_t kNumberDefault = 0;
inline constexpr std::string_view kProgman = "Progman";
inline constexpr std::int16_t kProgmanDefault = 0;
std::string p_key(KeyNumber i);  // "P" + i: a directory and file-name pattern
std::string f_key(KeyNumber i);  // "F" + i: read beside P + i, not used

// Program Manager's settings file in the Windows directory.
inline constexpr std::string_view kProgmanFile = "progman.ini";
inline constexpr std::string_view kGroupsSection = "Groups";
std::string group_key(KeyNumber g);  // "group" + g: the path of a group file
// A scan of the group keys from group0 on ends after this many absent or blank keys
// since the last group file it took.
inline constexpr int kGroupScanMisses = 9;

// The Tweakpad settings file of the back-out utility.
inline constexpr std::string_view kTweakpadFile = "TWPD.INI";
inline constexpr std::string_view kChgSection = "CHG";
inline constexpr std::string_view kBackoutNum = "BACKOUTNUM";
inline constexpr std::int16_t kBackoutNumDefault = 0;
std::string backout_key(KeyNumber k);  // "backout" + k: one back-out entry
// The value of an extension key that stands for no extension.
inline constexpr std::string_view kNoExtension = "$#%";
inline constexpr std::string_view kBackoutSetupSection = "SWAPDESK_SETUP";

}  // namespace common::catalog
