// Native extensions loaded through FFI::Misc#tarvik_dlopen: from a game
// folder, from a zip mount (copied out, loaded, no copy left), the lookup-only
// entry point, raises from the extension rescued in Ruby, and the refusals
// (missing library, a name that climbs out, a value size that differs).
#include <gtest/gtest.h>
#include <physfs.h>

#include <filesystem>
#include <string>

#include "tests/bridge/ffi_fixture.h"

namespace fs = std::filesystem;

class FfiDlopenTest : public FfiTest {
 protected:
  // Copies a built extension into the scratch game folder as native/linux/NAME.so.
  void install(const std::string &name) {
    fs::create_directories(dir.file("native/linux"));
    fs::copy_file(std::string(HVX_TEST_EXTENSIONS) + "/native/linux/" + name + ".so",
                  dir.file("native/linux/" + name + ".so"), fs::copy_options::overwrite_existing);
  }

  // Every queued log line, joined.
  std::string log_text() {
    std::string text;
    LogEntry *entries = log_get_entries();
    for (LogEntry *e = entries; e; e = e->next) text += std::string(e->text) + "\n";
    log_free_entries(entries);
    return text;
  }
};

TEST_F(FfiDlopenTest, FolderExtensionGetsTheTableAndRaisesReachRuby) {
  install("hvx_sample");
  EXPECT_EQ("nil", ruby("FFI::Misc.new.tarvik_dlopen('hvx_sample')"));
  EXPECT_EQ("3.5", ruby("Sample.add(1.25, 2.25)"));
  EXPECT_EQ("\"ArgumentError: raised inside the extension\"",
            ruby("begin; Sample.fail; rescue ArgumentError => e; \"#{e.class}: #{e.message}\"; end"));
  EXPECT_EQ("\"wrong argument type Integer (expected true or false)\"",
            ruby("begin; Sample.check_bool(1); rescue TypeError => e; e.message; end"));
  EXPECT_EQ("true", ruby("Sample.check_bool(nil)"));
  EXPECT_EQ("true", ruby("Sample.check_thing(Sample.make_thing)"));
  EXPECT_EQ("\"wrong argument type String (expected Sample::Thing)\"",
            ruby("begin; Sample.check_thing('x'); rescue TypeError => e; e.message; end"));
  // Things made and dropped are freed by the engine's free function (ASan would see a leak or a bad free).
  EXPECT_EQ("nil", ruby("200.times { Sample.make_thing }; GC.start; nil"));
  EXPECT_EQ("\"hello\"", ruby("Sample.log('hello')"));
  EXPECT_NE(std::string::npos, log_text().find("hello"));
}

TEST_F(FfiDlopenTest, ZipMountedExtensionIsCopiedLoadedAndLeavesNoCopy) {
  ASSERT_NE(0, PHYSFS_mount(HVX_TEST_EXTENSION_ZIP, NULL, 1)) << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
  EXPECT_EQ("nil", ruby("FFI::Misc.new.tarvik_dlopen('hvx_zipped')"));
  EXPECT_EQ("5.0", ruby("Sample.add(2, 3)"));
  EXPECT_FALSE(fs::exists(dir.file("halvane-sharedobjs")));
}

TEST_F(FfiDlopenTest, LookupOnlyExtensionGetsTheLookupCall) {
  install("hvx_lookup_only");
  ruby("FFI::Misc.new.tarvik_dlopen('hvx_lookup_only')");
  EXPECT_EQ("\"lookup ok\"", ruby("FFI.lookup_only_report"));
}

TEST_F(FfiDlopenTest, RefusalsGiveNilAndALogLine) {
  install("hvx_mismatch");
  log_text();
  EXPECT_EQ("nil", ruby("FFI::Misc.new.tarvik_dlopen('hvx_mismatch')"));
  EXPECT_EQ("false", ruby("Object.const_defined?(:MismatchLoaded)"));
  EXPECT_NE(std::string::npos, log_text().find("8-byte values"));

  EXPECT_EQ("nil", ruby("FFI::Misc.new.tarvik_dlopen('missing')"));
  EXPECT_NE(std::string::npos, log_text().find("Couldn't load native extension 'native/linux/missing.so'"));

  EXPECT_EQ("nil", ruby("FFI::Misc.new.tarvik_dlopen('../../hvx_sample')"));
  EXPECT_NE(std::string::npos, log_text().find("Refusing to load native extension '../../hvx_sample'"));
}

// Every way out of the platform folder is refused by name, before anything is looked up:
// ".." anywhere in the name, an absolute path, nothing at all.
TEST_F(FfiDlopenTest, NamesThatLeaveThePlatformFolderAreRefusedWhereverTheClimbSits) {
  install("hvx_sample");
  fs::create_directories(dir.file("native/linux/sub"));
  for (const char *name : {"sub/../../linux/hvx_sample", "sub/../hvx_sample", "sub/..", "..", "hvx_sample/..",
                           "/tmp/hvx_sample", ""}) {
    SCOPED_TRACE(name);
    log_text();
    EXPECT_EQ("nil", ruby(std::string("FFI::Misc.new.tarvik_dlopen('") + name + "')"));
    EXPECT_NE(std::string::npos, log_text().find(std::string("Refusing to load native extension '") + name + "'"));
    EXPECT_EQ("false", ruby("Object.const_defined?(:Sample)"));
  }
  // The same library by its own name loads: the refusals came from the names alone.
  EXPECT_EQ("nil", ruby("FFI::Misc.new.tarvik_dlopen('hvx_sample')"));
  EXPECT_EQ("true", ruby("Object.const_defined?(:Sample)"));
}
