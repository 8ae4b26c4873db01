#pragma once
// What the program's HTTPS requests (comms/web_exchange.h) use: the maker's server from the
// settings, the application's proxy credentials, and the "Proxy Authentication" dialog to
// ask for them, shown on the GUI thread whichever thread asks. Any thread.
#include "comms/web_exchange.h"

namespace kordal::app {

// The program's web access; its credentials are the application object's (a process-wide
// stand-in when the running application is not KordalRT, as in tests).
kordal::comms::WebAccess ProgramWebAccess();

// Test seam: a CA bundle the program's requests trust in place of the system's (empty: the
// system's, which the program uses).
void SetTrustedAuthoritiesForTesting(const std::string& authority_file);

}  // namespace kordal::app
