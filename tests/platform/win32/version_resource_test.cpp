#include "platform/win32/version_resource.h"

#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <utility>

namespace kestrelbay {
namespace {

using Translation = VersionResource::Translation;

// A resource that holds exactly the table and strings a case gives it, and
// counts the look-ups made in it.
class FakeVersionResource final : public VersionResource {
  public:
    FakeVersionResource(std::optional<std::vector<Translation>> table,
                        std::map<std::pair<std::uint32_t, std::u16string>, std::u16string> strings)
        : table_(std::move(table)), strings_(std::move(strings)) {}

    std::optional<std::vector<Translation>> translations() const override { return table_; }
    std::optional<std::u16string> string(Translation translation, std::u16string_view key) const override {
        const auto found = strings_.find({key32(translation), std::u16string(key)});
        if (found == strings_.end())
            return std::nullopt;
        return found->second;
    }
    static std::uint32_t key32(Translation translation) {
        return std::uint32_t{translation.language} << 16 | translation.codePage;
    }

  private:
    std::optional<std::vector<Translation>> table_;
    std::map<std::pair<std::uint32_t, std::u16string>, std::u16string> strings_;
};

struct VersionCase {
    const char* what;
    std::optional<std::vector<Translation>> table;
    std::map<std::pair<std::uint32_t, std::u16string>, std::u16string> strings;
    std::optional<std::u16string> description;
    std::optional<std::u16string> product;
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.what; }
};

class VersionStrings : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionStrings, TakesTheFirstTranslationThatHasTheKey) {
    const FakeVersionResource resource(GetParam().table, GetParam().strings);
    EXPECT_EQ(versionString(resource, u"FileDescription"), GetParam().description) << GetParam().what;
    EXPECT_EQ(versionString(resource, u"ProductName"), GetParam().product) << GetParam().what;
}

const std::vector<Translation> germanThenEnglish{{0x0407, 0x04B0}, {0x0409, 0x04B0}};

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionStrings,
    testing::Values(VersionCase{"the first listed translation",
                                germanThenEnglish,
                                {{{0x040704B0, u"FileDescription"}, u"Texteditor"},
                                 {{0x040904B0, u"FileDescription"}, u"Text Editor"},
                                 {{0x040704B0, u"ProductName"}, u"Editor"}},
                                u"Texteditor",
                                u"Editor"},
                    VersionCase{"a later translation when the first lacks the key or has only blanks",
                                germanThenEnglish,
                                {{{0x040704B0, u"FileDescription"}, u"  "},
                                 {{0x040904B0, u"FileDescription"}, u"Text Editor"},
                                 {{0x040904B0, u"ProductName"}, u"Editor"}},
                                u"Text Editor",
                                u"Editor"},
                    VersionCase{"no table: US English in Windows Latin-1",
                                std::nullopt,
                                {{{0x040904E4, u"FileDescription"}, u"Old Tool"},
                                 {{0x04090000, u"ProductName"}, u"Tools"}},
                                u"Old Tool",
                                u"Tools"},
                    VersionCase{"a table that names a block the resource does not hold",
                                std::vector<Translation>{{0x0000, 0x04B0}},
                                {{{0x040904B0, u"FileDescription"}, u"Viewer"}},
                                u"Viewer",
                                std::nullopt},
                    VersionCase{"the product only",
                                germanThenEnglish,
                                {{{0x040904B0, u"ProductName"}, u"Suite"}},
                                std::nullopt,
                                u"Suite"},
                    VersionCase{"nothing", std::vector<Translation>{}, {}, std::nullopt, std::nullopt}));

} // namespace
} // namespace kestrelbay
