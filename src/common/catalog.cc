/*
 * Builds the names that depend on a number or a form by joining their parts as given, with no
 * padding, range check or change of case. The numbered ones go through one helper. The results are
 * bare names, to which the caller adds the directory or the section.
 */
#include "common/catalog.h"

namespace common::catalog {

namespace {

// For example SWD, 12 and _TXT give SWD12_TXT. An empty number text leaves no gap: the suffix
// follows the stem directly.
std::string numbered(std::string_view stem, const KeyNumber& n, std::string_view suffix = {}) {
  std::string name(stem);
  name += n.text();
  name += suffix;
  return name;
}

}  // namespace

std::string active_key(KeyNumber n) { return numbered("Active", n); }
std::string swd_txt_key(KeyNumber n) { return numbered("SWD", n, "_TXT"); }
std::string osgi_key(KeyNumber n) { return numbered("osgi", n); }
std::string sos_key(KeyNumber n) { return numbered("sos", n); }
std::string sosprompt_key(KeyNumber n) { return numbered("sosprompt", n); }
std::string rebootfrom_key(KeyNumber n) { return numbered("rebootfrom", n); }
std::string rebootpromptfrom_key(KeyNumber n) { return numbered("rebootpromptfrom", n); }
std::string rebootto_key(KeyNumber n) { return numbered("rebootto", n); }
std::string rebootpromptto_key(KeyNumber n) { return numbered("rebootpromptto", n); }
std::string pwd_key(KeyNumber n) { return numbered("pwd", n); }
std::string visible_key(KeyNumber n) { return numbered("visible", n); }

std::string left_key(std::string_view form_name) { return std::string(form_name) + "L"; }
std::string top_key(std::string_view form_name) { return std::string(form_name) + "T"; }

// Directory names end in a backslash, so a file name can be appended as it is.
std::string config_dir(KeyNumber n) { return numbered("SWD", n, "\\"); }
std::string archive_name(KeyNumber n) { return numbered("SWD", n, ".ZIP"); }
// A DOS base name has eight characters, which leaves three digits after FILES.
std::string files_ini(KeyNumber n) { return numbered("FILES", n, ".INI"); }
// The three working directories of a configuration differ only in their extension, so SWD12's can
// stand side by side as ~SWD12.NEW, ~SWD12.OLD and ~SWD12.PAK.
std::string staged_dir(KeyNumber n) { return numbered("~SWD", n, ".NEW\\"); }
std::string replaced_dir(KeyNumber n) { return numbered("~SWD", n, ".OLD\\"); }
std::string packed_dir(KeyNumber n) { return numbered("~SWD", n, ".PAK\\"); }
std::string staged_files(KeyNumber n) { return numbered("FILES", n, ".STG"); }
std::string incl_ini(KeyNumber n) { return numbered("INCL", n, ".INI"); }

std::string s_key(KeyNumber k) { return numbered("S", k); }
std::string d_key(KeyNumber k) { return numbered("D", k); }
std::string g_key(KeyNumber k) { return numbered("G", k); }
std::string p_key(KeyNumber i) { return numbered("P", i); }
std::string f_key(KeyNumber i) { return numbered("F", i); }
std::string group_key(KeyNumber g) { return numbered("group", g); }
std::string backout_key(KeyNumber k) { return numbered("backout", k); }

}  // namespace common::catalog
