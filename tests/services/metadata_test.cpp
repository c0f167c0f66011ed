// Game metadata: the ten locked cvars, reading "metadata/game_metadata.txt"
// and the production switch.
#include <gtest/gtest.h>

#include <physfs.h>

#include <string>
#include <vector>

#include "services/cvar.h"
#include "services/log.h"
#include "services/metadata.h"
#include "tests/services/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// load_metadata reads this path and write_metadata writes it, both inside the virtual file system.
const char METADATA[] = "metadata/game_metadata.txt";

// The ten metadata cvars, each of which must be locked after registration and after any load.
const char *const metadata_names[] = {
    "game_metadata.devid",      "game_metadata.devtitle",     "game_metadata.gameid",    "game_metadata.gametitle",
    "game_metadata.version",    "game_metadata.icon",         "game_metadata.deployment", "game_metadata.compile_ruby",
    "game_metadata.packageid",  "game_metadata.vrmode",
};

class MetadataTest : public VfsTest {
 protected:
  void SetUp() override {
    VfsTest::SetUp();
    ASSERT_EQ(cvar_init(), 1);
    ASSERT_EQ(log_init(), 1);
    // Registers the ten cvars with their defaults; take_log then drops the banner so each test
    // starts with an empty queue.
    ASSERT_EQ(register_metadata_cvars(), 1);
    take_log();
  }
  void TearDown() override {
    cvar_quit();
    log_quit();
    VfsTest::TearDown();
  }

  void write_metadata(const std::string &text) { dir.write(METADATA, text); }

  static std::string text(const char *name) {
    CvarType type;
    void *variable = cvar_get(name, &type, nullptr);
    EXPECT_EQ(type, CVAR_TYPE_STRING) << name;
    if (!variable || type != CVAR_TYPE_STRING || !*(char **)variable) return "<none>";
    return *(char **)variable;
  }
  static uint32_t flag(const char *name) {
    CvarType type;
    void *variable = cvar_get(name, &type, nullptr);
    EXPECT_EQ(type, CVAR_TYPE_BOOL) << name;
    // 99 stands for a missing cvar, so a comparison with 0 or 1 fails.
    return variable ? *(uint32_t *)variable : 99;
  }
  static int32_t number(const char *name) {
    CvarType type;
    void *variable = cvar_get(name, &type, nullptr);
    EXPECT_EQ(type, CVAR_TYPE_INT) << name;
    return variable ? *(int32_t *)variable : 99;
  }
  static void expect_all_locked() {
    for (const char *name : metadata_names) EXPECT_EQ(cvar_islocked(name), 1) << name;
  }
};

// The five keys with which load_metadata returns 1 in the tests below.
const char ALL_REQUIRED[] =
    "devid=dev\n"
    "devtitle=Dev Title\n"
    "gameid=game\n"
    "gametitle=Game Title\n"
    "version=3.1\n";

TEST_F(MetadataTest, RegistrationGivesTenLockedCvarsWithDefaults) {
  struct {
    const char *name;
    CvarType type;
    const char *description;
  } cvars[] = {
      {"game_metadata.devid", CVAR_TYPE_STRING, "Developer ID (simple identifier)"},
      {"game_metadata.devtitle", CVAR_TYPE_STRING, "Actual developer name"},
      {"game_metadata.gameid", CVAR_TYPE_STRING, "Game ID (simple identifier)"},
      {"game_metadata.gametitle", CVAR_TYPE_STRING, "Actual game name"},
      {"game_metadata.version", CVAR_TYPE_STRING, "Game's version number"},
      {"game_metadata.icon", CVAR_TYPE_STRING, "Game's icon filename"},
      {"game_metadata.deployment", CVAR_TYPE_BOOL, "True if this is a production build"},
      {"game_metadata.compile_ruby", CVAR_TYPE_BOOL, "True if production builds cook Ruby source code"},
      {"game_metadata.packageid", CVAR_TYPE_STRING, "Package ID in reverse-domain format"},
      {"game_metadata.vrmode", CVAR_TYPE_INT, "VR mode"},
  };
  for (const auto &c : cvars) {
    CvarType type;
    const char *description;
    ASSERT_NE(cvar_get(c.name, &type, &description), nullptr) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_STREQ(description, c.description);
  }
  EXPECT_EQ(text("game_metadata.devid"), "halvane");
  EXPECT_EQ(text("game_metadata.devtitle"), "Halvane LLC");
  EXPECT_EQ(text("game_metadata.gameid"), "hello-SDL");
  EXPECT_EQ(text("game_metadata.gametitle"),
            "Update metadata/game_metadata.txt in your mygame directory to change this title.");
  EXPECT_EQ(text("game_metadata.version"), "1.0");
  EXPECT_EQ(text("game_metadata.icon"), "metadata/icon.png");
  EXPECT_EQ(flag("game_metadata.deployment"), 0u);
  EXPECT_EQ(flag("game_metadata.compile_ruby"), 0u);
  // packageid stays empty until a load derives it.
  EXPECT_EQ(text("game_metadata.packageid"), "");
  EXPECT_EQ(number("game_metadata.vrmode"), 0);
  expect_all_locked();

  // What the command line's "set" meets.
  EXPECT_EQ(cvar_set("game_metadata.gameid", "other"), 0);
  EXPECT_TRUE(has_line(take_log(), LOG_ERROR, "Engine", "Refusing to set locked cvar 'game_metadata.gameid' to 'other'"));
}

TEST_F(MetadataTest, CrLfEndsTwoLines) {
  write_metadata(" GameID = mygame \r\nversion=2.0\n#comment\n\nbogus\n");
  // devid, devtitle and gametitle are absent, so the load returns 0 and logs the missing-fields
  // error, yet the keys that were given still apply.
  EXPECT_EQ(load_metadata(METADATA), 0);
  EXPECT_EQ(text("game_metadata.gameid"), "mygame");
  EXPECT_EQ(text("game_metadata.version"), "2.0");
  EXPECT_EQ(text("game_metadata.devid"), "halvane");
  EXPECT_EQ(text("game_metadata.devtitle"), "Halvane LLC");
  const auto lines = take_log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(has_line(lines, LOG_WARN, "Engine", "Invalid metadata on line 6, ignored"));
  EXPECT_TRUE(has_line(lines, LOG_ERROR, "Engine", "Metadata file does not have all required fields!"));
  // With no packageid given, one is built as 'org.' + devid + '.' + gameid, here from the default
  // devid and 'mygame', even though the load failed.
  EXPECT_EQ(text("game_metadata.packageid"), "org.halvane.mygame");
  expect_all_locked();
}

TEST_F(MetadataTest, LineEndsAndInvalidLines) {
  using namespace std::string_literals;
  struct {
    std::string file;
    std::vector<std::string> warnings;
  } cases[] = {
      {"bogus", {"Invalid metadata on line 1, ignored"}},  // no line end at all
      {"\r\r\rbogus\rgameid=cr", {"Invalid metadata on line 4, ignored"}},
      {"\n\n   \n \t# note\n#x\nlast bogus", {"Invalid metadata on line 6, ignored"}},
      {"a\nb", {"Invalid metadata on line 1, ignored", "Invalid metadata on line 2, ignored"}},
      {"gameid=nul\0bogus\n"s, {}},  // a NUL ends the file
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    write_metadata(c.file);
    load_metadata(METADATA);
    std::vector<std::string> warnings;
    for (const CapturedLine &line : take_log()) {
      if (line.level == LOG_WARN) warnings.push_back(line.text);
    }
    // Each line without '=' warns under its own number, including a last line with no line end.
    EXPECT_EQ(warnings, c.warnings);
  }
  // Only the last case is checked: its NUL ends the read after 'gameid=nul', so 'bogus' never
  // warns.
  EXPECT_EQ(text("game_metadata.gameid"), "nul");
}

TEST_F(MetadataTest, AllRequiredKeysAndADerivedPackageId) {
  write_metadata(ALL_REQUIRED);
  EXPECT_EQ(load_metadata(METADATA), 1);
  EXPECT_EQ(text("game_metadata.devid"), "dev");
  EXPECT_EQ(text("game_metadata.devtitle"), "Dev Title");
  EXPECT_EQ(text("game_metadata.gameid"), "game");
  EXPECT_EQ(text("game_metadata.gametitle"), "Game Title");
  EXPECT_EQ(text("game_metadata.version"), "3.1");
  // Derived from devid and gameid.
  EXPECT_EQ(text("game_metadata.packageid"), "org.dev.game");
  EXPECT_TRUE(take_log().empty());
  expect_all_locked();
}

TEST_F(MetadataTest, GivenPackageIdIsKept) {
  // Spaces around '=' are trimmed here too, and a packageid given in the file is not replaced.
  write_metadata(std::string(ALL_REQUIRED) + "packageid = com.example.game\nicon=metadata/other.png\n");
  EXPECT_EQ(load_metadata(METADATA), 1);
  EXPECT_EQ(text("game_metadata.packageid"), "com.example.game");
  EXPECT_EQ(text("game_metadata.icon"), "metadata/other.png");
}

TEST_F(MetadataTest, VrModeIsAlwaysOff) {
  write_metadata(std::string(ALL_REQUIRED) + "vrmode=1\n");
  // A vrmode line in the file still leaves the cvar at 0.
  EXPECT_EQ(load_metadata(METADATA), 1);
  EXPECT_EQ(number("game_metadata.vrmode"), 0);
}

TEST_F(MetadataTest, UnknownKeysAreReportedAndIgnored) {
  // A '#' line containing '=' is read as the key '#gameid'. deployment cannot be set from the
  // file, and an empty key is reported as ''.
  write_metadata(std::string(ALL_REQUIRED) + "#gameid=x\ndeployment=true\nColour = blue\n=empty\n");
  EXPECT_EQ(load_metadata(METADATA), 1);
  EXPECT_EQ(text("game_metadata.gameid"), "game");
  EXPECT_EQ(flag("game_metadata.deployment"), 0u);
  const auto lines = take_log();
  EXPECT_EQ(texts_of(lines), (std::vector<std::string>{
                                 "Unknown game metadata key '#gameid', ignoring",
                                 "Unknown game metadata key 'deployment', ignoring",
                                 "Unknown game metadata key 'Colour', ignoring",
                                 "Unknown game metadata key '', ignoring",
                             }));
  for (const CapturedLine &line : lines) EXPECT_EQ(line.level, LOG_WARN);
}

TEST_F(MetadataTest, SwitchesParseByCvarRules) {
  // Values follow the cvar's bool parsing: 'TRUE', 'true' and '1' are true, while 'yes' and an
  // empty value read as false.
  const std::pair<const char *, uint32_t> cases[] = {
      {"TRUE", 1}, {"true", 1}, {"1", 1}, {"yes", 0}, {"false", 0}, {"", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    write_metadata(std::string(ALL_REQUIRED) + "compile_ruby=" + c.first + "\n");
    EXPECT_EQ(load_metadata(METADATA), 1);
    EXPECT_EQ(flag("game_metadata.compile_ruby"), c.second);
  }
}

TEST_F(MetadataTest, KeysIgnoreCaseAndTheLaterLineWins) {
  // A line splits at its first '=' and both sides are trimmed, so ' a = b ' gives 'a = b'. The
  // later 'Version' line overrides 'VERSION=4'.
  write_metadata(std::string(ALL_REQUIRED) + "VERSION=4\nVersion = 5 \nvalue=with=equals\ngametitle= a = b \n");
  load_metadata(METADATA);
  EXPECT_EQ(text("game_metadata.version"), "5");
  EXPECT_EQ(text("game_metadata.gametitle"), "a = b");
}

TEST_F(MetadataTest, EveryLoadStartsFromTheDefaults) {
  write_metadata(std::string(ALL_REQUIRED) + "compile_ruby=true\npackageid=com.x\n");
  ASSERT_EQ(load_metadata(METADATA), 1);
  // Production is switched on so the next load can show that deployment is reset as well.
  ASSERT_EQ(metadata_apply_production(1), 1);
  ASSERT_EQ(flag("game_metadata.deployment"), 1u);

  write_metadata("gameid=second\n");
  // The load resets every cvar to its default before reading, so only gameid differs, and the
  // package id is rebuilt with the default devid.
  EXPECT_EQ(load_metadata(METADATA), 0);
  EXPECT_EQ(text("game_metadata.devid"), "halvane");
  EXPECT_EQ(text("game_metadata.version"), "1.0");
  EXPECT_EQ(flag("game_metadata.compile_ruby"), 0u);
  EXPECT_EQ(flag("game_metadata.deployment"), 0u);
  EXPECT_EQ(text("game_metadata.packageid"), "org.halvane.second");
}

TEST_F(MetadataTest, MissingFileKeepsTheDefaults) {
  // With no file the load returns 0 and logs nothing, and packageid stays empty.
  EXPECT_EQ(load_metadata(METADATA), 0);
  EXPECT_EQ(text("game_metadata.gameid"), "hello-SDL");
  EXPECT_EQ(text("game_metadata.packageid"), "");
  EXPECT_TRUE(take_log().empty());
  expect_all_locked();

  // ...so the log file is named after the default game id.
  ASSERT_NE(PHYSFS_mkdir("logs"), 0);
  cvar_set("log.stdout", "false");
  // The default game id is still registered, so the log file is named after it.
  ASSERT_EQ(log_ready(), 1);
  log_quit();
  EXPECT_TRUE(dir.exists("logs/hello-SDL.log"));
}

TEST_F(MetadataTest, ProductionSwitchAndSummary) {
  write_metadata(std::string(ALL_REQUIRED) + "packageid=com.example\n");
  ASSERT_EQ(load_metadata(METADATA), 1);
  take_log();

  // An argument of 0 with no marker file leaves a development build: it returns 0 and logs the
  // seven summary lines at info.
  EXPECT_EQ(metadata_apply_production(0), 0);
  EXPECT_EQ(flag("game_metadata.deployment"), 0u);
  const auto lines = take_log();
  EXPECT_EQ(texts_of(lines), (std::vector<std::string>{
                                 "Game ID: game",
                                 "Game title: Game Title",
                                 "Game version: 3.1",
                                 "Game package ID: com.example",
                                 "Game Developer ID: dev",
                                 "Game Developer title: Dev Title",
                                 "Production build: no",
                             }));
  for (const CapturedLine &line : lines) {
    EXPECT_EQ(line.level, LOG_INFO);
    EXPECT_EQ(line.subsystem, "Engine");
  }

  // An argument of 1 switches production on, and the switch is locked afterwards.
  EXPECT_EQ(metadata_apply_production(1), 1);
  EXPECT_EQ(flag("game_metadata.deployment"), 1u);
  EXPECT_EQ(cvar_islocked("game_metadata.deployment"), 1);
  EXPECT_EQ(texts_of(take_log()).back(), "Production build: yes");
}

TEST_F(MetadataTest, ProductionMarkerFileMakesAProductionBuild) {
  // An empty marker file under metadata/ forces production even with an argument of 0.
  dir.write("metadata/HALVANE_PRODUCTION_BUILD", "");
  EXPECT_EQ(metadata_apply_production(0), 1);
  EXPECT_EQ(flag("game_metadata.deployment"), 1u);
  EXPECT_EQ(cvar_islocked("game_metadata.deployment"), 1);
}

}  // namespace
