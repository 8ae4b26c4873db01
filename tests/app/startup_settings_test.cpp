// The registry rules of start-up: first-start defaults, counters, option repairs, window
// geometry, paths, the proxy credentials' move and the two crash-safe steps.
#include "app/shared/startup_settings.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kordal::app;

// An in-memory registry (no file behind it).
struct Registry {
  wxFileConfig config{wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0};
  wxString Text(const wxString& key) {
    wxString value;
    return config.Read(key, &value) ? value : wxString("<missing>");
  }
  long Number(const wxString& key) { return config.ReadLong(key, -999); }
};

class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() / ("kordal_startup_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  ProgramFolders Folders() const { return {*this / "data", *this / "docs", *this / "bin"}; }

 private:
  fs::path path_;
};

void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

TEST(StartupSettings, FirstStartWritesEveryDefault) {
  Registry r;
  TempFolder t;
  UpdateCounter(r.config, "Start");
  wxString language;
  RepairRegistryOptions(r.config, &language);
  wxString gui;
  const WindowGeometry g = ReadWindowGeometry(r.config, &gui, wxSize(1920, 1080));
  const StartupPaths p = ReadStartupPaths(r.config, t.Folders());
  bool ran = false;
  RunAcquisitionStep(r.config, p.daqConfig, nullptr, nullptr, [&] { return ran = true; });
  RunProjectStep(r.config, p.project, nullptr, nullptr, [] {});

  EXPECT_EQ(r.Number("Start"), 1);
  EXPECT_EQ(r.Number("CrashDumps"), 2);
  EXPECT_EQ(r.Number("CheckForUpdates"), 1);
  EXPECT_EQ(r.Number("CheckForNIUpdates"), 1);
  EXPECT_EQ(r.Text("Language"), "en");
  EXPECT_EQ(language, "en");
  EXPECT_EQ(r.Number("UploadCrashReports"), 1);
  EXPECT_EQ(r.Text("GUI"), "0 0 640 480 1");
  EXPECT_EQ(r.Text("AppConfig"), t / "data/Meridel/KordalRT/config.app");
  EXPECT_EQ(r.Text("Config"), t / "data/Meridel/KordalRT/config.daq");
  EXPECT_EQ(r.Text("RemoteConfig"), t / "data/Meridel/KordalRT/remote.daq");
  EXPECT_EQ(r.Text("Project"), t / "docs/KordalRT/Projects/Default.kpj");
  EXPECT_EQ(r.Text("VirtualEngine"), t / "bin/virtual_engine.dat");
  EXPECT_EQ(r.Number("LaunchDAQFailed"), 0);
  EXPECT_EQ(r.Number("LaunchFailed"), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(g.position, wxDefaultPosition);
  EXPECT_EQ(g.size, wxSize(640, 480));
  EXPECT_EQ(g.state, kWindowMaximised);
  EXPECT_FALSE(r.config.HasEntry("Interface"));
}

TEST(StartupSettings, CountersFollowTheirRule) {
  struct Case {
    long stored;
    long expected;
  };
  for (const Case& c : {Case{-5, 1}, Case{41, 42}, Case{0, 1}}) {
    Registry r;
    r.config.Write("Stop", c.stored);
    UpdateCounter(r.config, "Stop");
    EXPECT_EQ(r.Number("Stop"), c.expected) << c.stored;
  }
}

TEST(StartupSettings, RepairsOutOfRangeOptions) {
  Registry r;
  r.config.Write("CheckForUpdates", 7L);
  r.config.Write("CheckForNIUpdates", 3L);
  r.config.Write("ExtendedMiniDumps", 1L);
  r.config.Write("Language", "fr");
  RepairRegistryOptions(r.config, nullptr);
  EXPECT_EQ(r.Number("CheckForUpdates"), 1);
  EXPECT_EQ(r.Number("CheckForNIUpdates"), 1);
  EXPECT_FALSE(r.config.HasEntry("ExtendedMiniDumps"));
  EXPECT_EQ(r.Number("CrashDumps"), 2);
  EXPECT_EQ(r.Text("Language"), "fr");

  Registry kept;
  kept.config.Write("CheckForUpdates", 0L);
  kept.config.Write("CheckForNIUpdates", 9L);
  kept.config.Write("CrashDumps", 0L);
  kept.config.Write("ExtendedMiniDumps", 1L);
  RepairRegistryOptions(kept.config, nullptr);
  EXPECT_EQ(kept.Number("CheckForNIUpdates"), 0);  // takes CheckForUpdates' value
  EXPECT_TRUE(kept.config.HasEntry("ExtendedMiniDumps"));
  EXPECT_EQ(kept.Number("CrashDumps"), 0);
}

TEST(StartupSettings, WindowGeometryCases) {
  struct Case {
    const char* text;
    wxPoint position;
    wxSize size;
    int state;
  };
  const Case cases[] = {
      {"100 50 800 600 0", wxPoint(100, 50), wxSize(800, 600), kWindowNormal},
      {"20000 50 800 600 -1", wxDefaultPosition, wxSize(800, 600), kWindowMinimised},
      {"100 50", wxDefaultPosition, wxSize(640, 480), kWindowMaximised},
      {"3000 50 800 600 1", wxPoint(0, 50), wxSize(800, 600), kWindowMaximised},  // beyond the screen
      {"-1000 9999 10 20 2", wxPoint(-1000, 0), wxSize(10, 20), kWindowNormal},
      // A size the screens cannot show is clamped to them; one that is no size is the default.
      {"-1000 -1000 999999 999999 0", wxPoint(-1000, -1000), wxSize(1920, 1080), kWindowNormal},
      {"0 0 2500 900 0", wxPoint(0, 0), wxSize(1920, 900), kWindowNormal},
      {"0 0 0 -5 0", wxPoint(0, 0), wxSize(640, 480), kWindowNormal},
  };
  for (const Case& c : cases) {
    Registry r;
    r.config.Write("GUI", c.text);
    const WindowGeometry g = ReadWindowGeometry(r.config, nullptr, wxSize(1920, 1080));
    EXPECT_EQ(g.position, c.position) << c.text;
    EXPECT_EQ(g.size, c.size) << c.text;
    EXPECT_EQ(g.state, c.state) << c.text;
    EXPECT_EQ(r.Text("GUI"), c.text) << "an unreadable text is not rewritten";
  }
}

TEST(StartupSettings, TitleCarriesMajorAndMinor) { EXPECT_EQ(MainWindowTitle(), "KordalRT 26.9"); }

TEST(StartupSettings, OldProjectMovesOnlyWhenCopied) {
  TempFolder t;
  const ProgramFolders f = t.Folders();
  const std::string old_project = AppDataFolder(f) + "/kordalrt.kpj";
  {
    Registry r;  // the old file is missing: the copy fails and the path stays
    r.config.Write("Project", wxString::FromUTF8(old_project));
    EXPECT_EQ(ReadStartupPaths(r.config, f).project, old_project);
  }
  Touch(old_project);
  fs::create_directories(f.documents + "/KordalRT/Projects");
  Registry r;
  r.config.Write("Project", wxString::FromUTF8(old_project));
  const StartupPaths p = ReadStartupPaths(r.config, f);
  EXPECT_EQ(p.project, f.documents + "/KordalRT/Projects/Default.kpj");
  EXPECT_EQ(r.Text("Project"), wxString::FromUTF8(p.project));
  EXPECT_TRUE(fs::exists(p.project));
  EXPECT_TRUE(fs::exists(old_project));
}

TEST(StartupSettings, VirtualEngineMissingOrOldIsReset) {
  TempFolder t;
  const ProgramFolders f = t.Folders();
  const std::string present = t / "engine.dat";
  Touch(present);
  struct Case {
    std::string stored;
    std::string expected;
  };
  for (const Case& c :
       {Case{t / "gone.dat", f.program + "/virtual_engine.dat"},
        Case{AppDataFolder(f) + "/virtual_engine.dat", f.program + "/virtual_engine.dat"}, Case{present, present}}) {
    Registry r;
    r.config.Write("VirtualEngine", wxString::FromUTF8(c.stored));
    EXPECT_EQ(ReadStartupPaths(r.config, f).virtualEngine, c.expected) << c.stored;
    EXPECT_EQ(r.Text("VirtualEngine"), wxString::FromUTF8(c.expected));
  }
}

struct FakeSecrets {
  bool usable = true;
  bool accepts = true;
  std::string service, user, secret;
  SecretStoreAccess Access() {
    return {[this] { return usable; },
            [this](const std::string& s, const std::string& u, const std::string& p) {
              if (!accepts) return false;
              service = s;
              user = u;
              secret = p;
              return true;
            },
            [this](const std::string& s, std::string* u, std::string* p) {
              if (service.empty() || s != service) return false;
              *u = user;
              *p = secret;
              return true;
            }};
  }
};

// "Remember my credentials" at one start gives the proxy its pair at the next, through the
// secret store alone: the registry never sees them.
TEST(StartupSettings, RememberedProxyCredentialsAreReadBackAtTheNextStart) {
  struct Case {
    const char* name;
    bool remember, usable;
    bool recalled;
  };
  for (const Case& c : {Case{"remembered", true, true, true}, Case{"not remembered", false, true, false},
                        Case{"store unusable at the next start", true, false, false}}) {
    SCOPED_TRACE(c.name);
    FakeSecrets store;
    {
      Registry first;
      kordal::comms::ProxyDialogAnswer answer{"proxy user", wxString::FromUTF8("p\xC3\xA4ss w0rd"), c.remember};
      kordal::comms::KeepProxyAnswer(answer, first.config, store.Access());
    }
    store.usable = c.usable;
    Registry next;
    ProxyCredentials credentials;
    MoveProxyCredentials(next.config, &credentials, store.Access());
    const kordal::comms::ProxyCredentialValues values = credentials.Get();
    EXPECT_EQ(values.userName, c.recalled ? "proxy user" : "");
    EXPECT_EQ(values.password, c.recalled ? wxString::FromUTF8("p\xC3\xA4ss w0rd") : wxString());
    EXPECT_EQ(values.remember, c.recalled);
    EXPECT_EQ(values.available, c.recalled);
    EXPECT_FALSE(next.config.HasEntry("ProxyUsername"));
    EXPECT_FALSE(next.config.HasEntry("ProxyPassword"));
  }
}

TEST(StartupSettings, ProxyCredentialsMoveIntoTheSecretStore) {
  Registry r;
  r.config.Write("ProxyUsername", "dXNlcg==");      // "user"
  r.config.Write("ProxyPassword", "czNjcjN0IQ==");  // "s3cr3t!"
  FakeSecrets store;
  ProxyCredentials c;
  MoveProxyCredentials(r.config, &c, store.Access());
  EXPECT_EQ(c.Get().userName, "user");
  EXPECT_EQ(c.Get().password, "s3cr3t!");
  EXPECT_TRUE(c.Get().remember);
  EXPECT_TRUE(c.Get().available);
  EXPECT_EQ(store.service, kProxySecretService);
  EXPECT_EQ(store.user, "user");
  EXPECT_EQ(store.secret, "s3cr3t!");
  EXPECT_FALSE(r.config.HasEntry("ProxyUsername"));
  EXPECT_FALSE(r.config.HasEntry("ProxyPassword"));
}

TEST(StartupSettings, UnusableSecretStoreKeepsCredentialsForThisSession) {
  for (bool usable : {false, true}) {
    Registry r;
    r.config.Write("ProxyUsername", "dXNlcg==");
    r.config.Write("ProxyPassword", "cHc=");
    FakeSecrets store;
    store.usable = usable;
    store.accepts = false;  // when usable, it refuses
    ProxyCredentials c;
    MoveProxyCredentials(r.config, &c, store.Access());
    EXPECT_EQ(c.Get().password, "pw");
    EXPECT_TRUE(c.Get().available);
    EXPECT_TRUE(r.config.HasEntry("ProxyUsername"));
    EXPECT_TRUE(r.config.HasEntry("ProxyPassword"));
  }
}

TEST(StartupSettings, ProxyUserWithoutPasswordOrBeyondSevenBit) {
  Registry r;
  r.config.Write("ProxyUsername", wxString::FromUTF8("dXNlcg\xC3\xA9="));  // an "é" inside
  FakeSecrets store;
  ProxyCredentials c;
  MoveProxyCredentials(r.config, &c, store.Access());
  EXPECT_TRUE(c.Get().userName.empty());
  EXPECT_FALSE(c.Get().available);
  EXPECT_TRUE(store.service.empty());
  EXPECT_TRUE(r.config.HasEntry("ProxyUsername"));
}

TEST(StartupSettings, LaunchDAQFailedAsksOnlyWithAConfiguration) {
  TempFolder t;
  const std::string config = t / "config.daq";
  for (bool present : {false, true}) {
    Registry r;
    r.config.Write("LaunchDAQFailed", 1L);
    if (present) Touch(config);
    int asked = 0;
    std::string discarded;
    const bool ok = RunAcquisitionStep(
        r.config, config,
        [&](const wxString&) {
          ++asked;
          return wxYES;
        },
        [&](const std::string& p) {
          discarded = p;
          return true;
        },
        [] { return true; });
    EXPECT_TRUE(ok);
    EXPECT_EQ(asked, present ? 1 : 0);
    EXPECT_EQ(discarded, present ? config : "");
    EXPECT_EQ(r.Number("LaunchDAQFailed"), 0);
  }
}

TEST(StartupSettings, FailedAcquisitionLeavesTheFlagSet) {
  Registry r;
  int flag_during = -1;
  EXPECT_FALSE(RunAcquisitionStep(r.config, "", nullptr, nullptr, [&] {
    flag_during = static_cast<int>(r.Number("LaunchDAQFailed"));
    return false;
  }));
  EXPECT_EQ(flag_during, 1);
  EXPECT_EQ(r.Number("LaunchDAQFailed"), 1);
}

TEST(StartupSettings, LaunchFailedAnsweredNoLoadsYesDiscards) {
  TempFolder t;
  const std::string project = t / "Default.kpj";
  struct Case {
    int answer;
    bool loaded;
    bool discarded;
  };
  for (const Case& c : {Case{wxNO, true, false}, Case{wxYES, false, true}}) {
    Touch(project);
    Registry r;
    r.config.Write("LaunchFailed", 1L);
    bool loaded = false, discarded = false;
    RunProjectStep(
        r.config, project, [&](const wxString&) { return c.answer; },
        [&](const std::string&) { return discarded = true; }, [&] { loaded = true; });
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(discarded, c.discarded);
    EXPECT_EQ(r.Number("LaunchFailed"), 0);
  }
  Registry absent;  // flag set, project gone: nothing loaded, flag cleared
  absent.config.Write("LaunchFailed", 1L);
  bool loaded = false;
  RunProjectStep(absent.config, t / "none.kpj", nullptr, nullptr, [&] { loaded = true; });
  EXPECT_FALSE(loaded);
  EXPECT_EQ(absent.Number("LaunchFailed"), 0);
}

}  // namespace
