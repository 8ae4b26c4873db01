#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

std::string Translated(const Translate& translate, const char* text) { return translate ? translate(text) : text; }

}  // namespace kordal::dialogs
