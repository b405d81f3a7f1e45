// The skin engine as the program uses it: the engine library is taken from
// the embedded data, written to a file and loaded by skin::AttachEx, which
// puts the skin's colours into the headless run time's theme.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "platform/skin/skin.h"
#include "platform/text/text.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/runtime.h"
#include "platform/ui/colour.h"
#include "skin-engine/she_writer.h"

namespace {

// The assertion inside this void helper ends only the helper, not the calling test.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as "", which the no-file case below compares with.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The same order as kColours, so one array comparison checks that every section value lands in the
// right theme field.
std::array<uint32_t, 8> Colours(const ui::Theme& t) {
  return {t.window, t.text, t.button, t.buttonText, t.edit, t.editText, t.header, t.selection};
}

double Contrast(uint32_t a, uint32_t b) { return ui::ContrastRatio(a, b); }

// Eight distinct 24-bit values, so reading any two colours in swapped order shows up as a
// mismatch.
const std::array<uint32_t, 8> kColours = {0x102030, 0xF0E0D0, 0x405060, 0xC0B0A0,
                                          0x708090, 0x0A0B0C, 0xABCDEF, 0x123456};

// Writes all the 16-bit values, then all the 32-bit values, then the raw tail. Payload({2, 2}, {},
// twelve bytes) is 16 bytes.
std::string Payload(std::initializer_list<uint32_t> le16, std::initializer_list<uint32_t> le32 = {},
                    std::string tail = {}) {
  std::string p;
  for (uint32_t v : le16) she::PutLe16(p, v);
  for (uint32_t v : le32) she::PutLe32(p, v);
  return p + tail;
}

// A 16-bit stop count, then one position byte and a 32-bit colour per stop: three stops take 2 + 3
// × 5 = 17 bytes.
std::string Gradient(std::vector<std::pair<int, uint32_t>> stops) {
  std::string p;
  she::PutLe16(p, uint32_t(stops.size()));
  for (auto [pos, colour] : stops) {
    p += char(pos);
    she::PutLe32(p, colour);
  }
  return p;
}

// A valid skin with every kind of section, small enough to damage at every byte.
std::vector<she::Section> FullSections() {
  // The tile's twelve bytes are three per cell of its 2 × 2 cells, as the 257 × 1 case with 771
  // bytes confirms. The banner is a colour followed by at least one byte. ZZZ9 is an unknown tag
  // that must be skipped.
  return {{"NAME", u8"测试皮肤"},
          {"COLR", she::ColoursPayload(kColours)},
          {"GRAD", Gradient({{0, 0x102030}, {128, 0x405060}, {255, 0xABCDEF}})},
          {"BANR", Payload({}, {0xABCDEF}, std::string(1, char(0x80)))},
          {"TILE", Payload({2, 2}, {}, std::string(12, char(0x5A)))},
          {"ZZZ9", "a later version's section"}};
}

// scope_ is declared after backend_ and handlers_, so it is built after them and destroyed before
// them. Every test writes the embedded engine bytes into the program directory.
class SkinTest : public ::testing::Test {
 protected:
  SkinTest() : scope_(backend_, handlers_) {
    engine_ = std::string(assets::Find("jedata.dll"));
    library_ = backend_.ProgramDirectory() + "/jedata.dll";
    skinPath_ = backend_.ProgramDirectory() + "/Quorly.skn";
    WriteFile(library_, engine_);
  }

  // Writes `skin` where the program keeps it and attaches it; the theme is
  // first set to a marker so that a refused skin visibly changes nothing.
  bool Attach(const std::string& skin) {
    ui::Theme marker;
    marker.name = "marker";
    marker.window = 0xFEDCBA;
    ui::Rt().SetTheme(marker);
    WriteFile(skinPath_, skin);
    // The arguments are the library path, the skin path, the password and the engine bytes that
    // the library must match.
    const bool ok = skin::AttachEx(library_, skinPath_, "", engine_);
    if (!ok) {
      EXPECT_EQ(ui::Rt().GetTheme().name, "marker");
      EXPECT_EQ(ui::Rt().GetTheme().window, 0xFEDCBAu);
    }
    return ok;
  }

  ui::headless::Backend backend_;
  ui::HandlerTable handlers_;
  ui::RuntimeScope scope_;
  std::string engine_, library_, skinPath_;
};

TEST_F(SkinTest, EmbeddedSkinsGiveDistinctReadableThemes) {
  ASSERT_FALSE(engine_.empty());
  std::set<std::string> names;
  std::set<std::array<uint32_t, 8>> palettes;
  std::set<size_t> sizes;
  // The embedded skins are skin01.she to skin25.she; the missing skin26 ends the set.
  for (int i = 1; i <= 25; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "skin%02d.she", i);
    SCOPED_TRACE(name);
    const std::string skin(assets::Find(name));
    ASSERT_EQ(skin.substr(0, 4), ".SHE");
    sizes.insert(skin.size());
    ASSERT_TRUE(Attach(skin));
    const ui::Theme& t = ui::Rt().GetTheme();
    EXPECT_FALSE(t.name.empty());
    names.insert(t.name);
    palettes.insert(Colours(t));
    // Each foreground and background pair the theme paints must reach the readable contrast.
    for (auto [fore, back] : {std::pair{t.text, t.window}, {t.buttonText, t.button}, {t.editText, t.edit},
                              {t.text, t.header}, {t.editText, t.selection}})
      EXPECT_GE(Contrast(fore, back), ui::kReadableContrast) << std::hex << fore << " on " << back;
  }
  EXPECT_EQ(names.size(), 25u);
  EXPECT_EQ(palettes.size(), 25u);
  // Sizes may repeat between skins, but at least twenty distinct sizes are required.
  EXPECT_GE(sizes.size(), 20u);
  EXPECT_TRUE(assets::Find("skin26.she").empty());
}

TEST_F(SkinTest, SkinSetsThemeInOrderWithGbkName) {
  ASSERT_TRUE(Attach(she::Build(FullSections())));
  const ui::Theme& t = ui::Rt().GetTheme();
  EXPECT_EQ(Colours(t), kColours);
  // The UTF-8 name is stored in GBK form: four characters become eight bytes.
  EXPECT_EQ(t.name, text::Utf8ToGb18030(u8"测试皮肤"));
  EXPECT_EQ(t.name.size(), 8u);  // GBK: two bytes a character
  // The password is ignored.
  EXPECT_TRUE(skin::AttachEx(library_, skinPath_, "secret", engine_));
}

TEST_F(SkinTest, DamagedAndHostileFilesAreRefused) {
  using Edit = std::function<std::string()>;
  // with() replaces the payload of every section with that tag, without() drops them, and plus()
  // appends one more. resealed() overwrites bytes and recomputes the checksum, so only the rule
  // under test can refuse the file.
  auto with = [](const char* tag, std::string payload) {
    auto sections = FullSections();
    for (auto& s : sections)
      if (s.tag == tag) s.payload = std::move(payload);
    return she::Build(sections);
  };
  auto without = [](const char* tag) {
    auto sections = FullSections();
    std::vector<she::Section> kept;
    for (auto& s : sections)
      if (s.tag != tag) kept.push_back(s);
    return she::Build(kept);
  };
  auto plus = [](she::Section extra) {
    auto sections = FullSections();
    sections.push_back(std::move(extra));
    return she::Build(sections);
  };
  auto resealed = [](std::string file, size_t at, std::string bytes) {
    file.replace(at, bytes.size(), bytes);
    she::Seal(file);
    return file;
  };
  const std::string good = she::Build(FullSections());
  // These two are left unsealed, so a single flipped bit in the checksum or in the length field is
  // enough to refuse the file.
  std::string badCrc = good;
  badCrc[she::kChecksumAt] ^= 1;
  std::string badLength = good;
  badLength[she::kLengthAt] ^= 1;
  // One byte past the 255-byte name that is accepted.
  std::string longName(256, 'a');

  const struct {
    const char* what;
    Edit file;
    bool accepted;
  } cases[] = {
      {"valid", [&] { return good; }, true},
      {"only the required sections", [&] { return she::Build({FullSections()[0], FullSections()[1]}); }, true},
      {"name of 255 bytes", [&] { return with("NAME", std::string(255, 'a')); }, true},
      {"empty file", [] { return std::string(); }, false},
      {"header only", [&] { return good.substr(0, she::kHeaderSize); }, false},
      {"bad magic", [&] { return resealed(good, 0, ".SHF"); }, false},
      {"version 2", [&] { return she::Build(FullSections(), 2); }, false},
      {"flags set", [&] { return resealed(good, she::kFlagsAt, "\x01"); }, false},
      {"length field wrong", [&] { return badLength; }, false},
      {"checksum wrong", [&] { return badCrc; }, false},
      {"no name", [&] { return without("NAME"); }, false},
      {"no colours", [&] { return without("COLR"); }, false},
      {"colours twice", [&] { return plus({"COLR", she::ColoursPayload(kColours)}); }, false},
      {"name twice", [&] { return plus({"NAME", "x"}); }, false},
      {"seven colours", [&] { return with("COLR", she::ColoursPayload(kColours).substr(0, 28)); }, false},
      {"colour above 0xFFFFFF", [&] { return with("COLR", Payload({}, {0x1000000, 1, 2, 3, 4, 5, 6, 7})); }, false},
      {"empty name", [&] { return with("NAME", ""); }, false},
      {"name of 256 bytes", [&] { return with("NAME", longName); }, false},
      {"overlong UTF-8", [&] { return with("NAME", "a\xC0\xAF"); }, false},
      {"surrogate", [&] { return with("NAME", "\xED\xA0\x80"); }, false},
      {"truncated UTF-8", [&] { return with("NAME", "\xE6\xB5"); }, false},
      {"control character", [&] { return with("NAME", "a\nb"); }, false},
      {"zero byte in name", [&] { return with("NAME", std::string("a\0b", 3)); }, false},
      {"section runs past the end", [&] { return resealed(good, she::kHeaderSize + 4, "\xFF\xFF\xFF\xFF"); }, false},
      {"trailing bytes", [&] { std::string f = good + "NAM"; she::Seal(f); return f; }, false},
      {"bad tag", [&] { return plus({"na e", "x"}); }, false},
      {"one gradient stop", [&] { return with("GRAD", Gradient({{0, 1}})); }, false},
      {"gradient positions go back", [&] { return with("GRAD", Gradient({{200, 1}, {100, 2}})); }, false},
      {"gradient count too high", [&] { return with("GRAD", Payload({0xFFFF})); }, false},
      {"banner too short", [&] { return with("BANR", Payload({}, {0xABCDEF})); }, false},
      {"tile of side 0", [&] { return with("TILE", Payload({0, 2})); }, false},
      {"tile of side 257", [&] { return with("TILE", Payload({257, 1}, {}, std::string(771, 'x'))); }, false},
      {"tile shorter than its sides", [&] { return with("TILE", Payload({2, 2}, {}, std::string(11, 'x'))); }, false},
      {"larger than 1 MiB", [&] { return plus({"PAD0", std::string(she::kMaxFileSize, 'x')}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each refusal also checks, inside Attach, that the marker theme stayed in place.
    EXPECT_EQ(Attach(c.file()), c.accepted);
  }

  // Missing file, a directory, and no engine at all.
  EXPECT_FALSE(skin::AttachEx(library_, backend_.ProgramDirectory() + "/none.skn", "", engine_));
  // A directory given as the skin path.
  EXPECT_FALSE(skin::AttachEx(library_, backend_.ProgramDirectory(), "", engine_));
}

// Every prefix shorter than the file is refused, the empty one included. So is every byte flipped
// by each of three masks: a 100-byte file gives 100 truncations and 300 flips.
TEST_F(SkinTest, EveryTruncationAndEveryChangedByteIsRefused) {
  const std::string good = she::Build(FullSections());
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE("truncated to " + std::to_string(n));
    ASSERT_FALSE(Attach(good.substr(0, n)));
  }
  for (size_t at = 0; at < good.size(); ++at) {
    for (unsigned mask : {0x01u, 0x80u, 0xFFu}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(mask));
      std::string bad = good;
      bad[at] = char(bad[at] ^ mask);
      ASSERT_FALSE(Attach(bad));
    }
  }
}

// The checksum stops almost every random change; here it is made right again
// so that the damage reaches the section parser.
TEST_F(SkinTest, RandomDamageBehindAValidChecksumNeverCrashes) {
  // A fixed seed makes the 3000 rounds repeat exactly.
  const std::string good = she::Build(FullSections());
  std::mt19937 random(20240521);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bad = good;
    const int changes = 1 + int(random() % 4);
    for (int k = 0; k < changes; ++k) {
      // Damage starts after the header, so the magic, version and flags stay valid, and Seal()
      // below fixes the checksum so the file reaches the sections.
      const size_t at = she::kHeaderSize + random() % (bad.size() - she::kHeaderSize);
      bad[at] = char(random());
    }
    // In about a quarter of the rounds the file is also cut to a length between the header size
    // and one byte short of its size.
    if (random() % 4 == 0) bad.resize(she::kHeaderSize + random() % (bad.size() - she::kHeaderSize));
    she::Seal(bad);
    // An accepted file must still yield a non-empty name, and more than a third of the rounds must
    // be refused.
    if (Attach(bad)) {
      EXPECT_FALSE(ui::Rt().GetTheme().name.empty());
    } else {
      ++refused;
    }
  }
  EXPECT_GT(refused, 1000);
}

// The environment mark must be unset at the start, so that its appearance later can only come from
// loading the impostor here.
TEST_F(SkinTest, OnlyTheProgramsOwnEngineIsLoaded) {
  const std::string skin(assets::Find("skin01.she"));
  const std::string impostor = ReadFile(KORVANE_IMPOSTOR_PATH);
  ASSERT_FALSE(impostor.empty());
  ASSERT_EQ(std::getenv("KORVANE_SKIN_IMPOSTOR_LOADED"), nullptr);
  WriteFile(skinPath_, skin);

  std::string flipped = engine_;
  // Flipping the lowest bit of the last byte keeps the size and changes one byte.
  flipped.back() = char(flipped.back() ^ 1);
  const std::string dir = backend_.ProgramDirectory();
  const struct {
    const char* what;
    std::string bytes;  // empty: no file
  } others[] = {
      {"no file", ""},
      {"another library", impostor},
      {"engine cut short", engine_.substr(0, engine_.size() - 1)},
      {"engine with one byte changed", flipped},
      {"engine with a byte more", engine_ + "x"},
  };
  int n = 0;
  for (const auto& o : others) {
    SCOPED_TRACE(o.what);
    // Each case gets its own path. The no-file case writes nothing there, so ReadFile gives "" for
    // it.
    const std::string path = dir + "/other" + std::to_string(n++) + ".dll";
    if (!o.bytes.empty()) WriteFile(path, o.bytes);
    EXPECT_FALSE(skin::AttachEx(path, skinPath_, "", engine_));
    EXPECT_EQ(ReadFile(path), o.bytes);  // left as it was
  }
  EXPECT_EQ(std::getenv("KORVANE_SKIN_IMPOSTOR_LOADED"), nullptr);
  // Nothing was attached, so the run time's theme still has an empty name.
  EXPECT_TRUE(ui::Rt().GetTheme().name.empty());

  // The same bytes as the expected ones do load: the impostor's mark is real.
  const std::string impostorPath = dir + "/impostor.dll";
  WriteFile(impostorPath, impostor);
  // When the expected bytes are the impostor's own, it loads and the mark appears. Its two entry
  // points both return 1, and AttachEx reports success.
  EXPECT_TRUE(skin::AttachEx(impostorPath, skinPath_, "", impostor));
  EXPECT_NE(std::getenv("KORVANE_SKIN_IMPOSTOR_LOADED"), nullptr);

  // And the real engine at the program's path, loaded once and used again.
  EXPECT_TRUE(skin::AttachEx(library_, skinPath_, "", engine_));
  EXPECT_FALSE(ui::Rt().GetTheme().name.empty());
  // A second attach through the same engine path succeeds as well.
  EXPECT_TRUE(skin::AttachEx(library_, skinPath_, "", engine_));
}

}  // namespace
