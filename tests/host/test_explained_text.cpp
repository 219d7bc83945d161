// The explained state as text: numbers, the JSON line's fields, the panel's
// lines, and the title's translation against the title screen itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <regex>
#include <string>

#include "control/control.hpp"
#include "host/explained_text.hpp"
#include "machine/machine.hpp"
#include "real/real.hpp"
#include "support/fake_host.hpp"
#include "support/frames.hpp"

namespace {

using real::Real;

using testing_support::Turn;

// With Digits 0 the text is the shortest that reads back as the same double; a positive Digits
// rounds to that many significant digits. A whole number gets ".0" unless it is in exponent form,
// and minus zero loses its sign.
TEST(RealText, ShortestExactOrToTheDigitsAsked) {
    const struct {
        double Value;
        int Digits;
        const char* Text;
    } cases[] = {
        {0.0, 0, "0.0"},
        {-0.0, 0, "0.0"},
        {1.0, 0, "1.0"},
        {-24.0, 0, "-24.0"},
        {0.06000000000000227, 0, "0.06000000000000227"},  // RotationStep's value
        {1e-5, 0, "1e-05"},
        {1.5e20, 0, "1.5e+20"},
        {100.0, 0, "100.0"},
        {80.0, 0, "80.0"},
        {1e15, 0, "1e+15"},
        {123456.0, 0, "123456.0"},
        {-190.25, 0, "-190.25"},
        {0.1, 0, "0.1"},
        {0.9713379748518491, 0, "0.9713379748518491"},
        {395.12745572481435, 0, "395.12745572481435"},
        {98.77225575051661, 6, "98.7723"},
        {0.5, 6, "0.5"},
        {100.0, 6, "100.0"},
        {-0.0782063741834651, 6, "-0.0782064"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::RealText(c.Value, c.Digits), c.Text) << c.Value;
    }
    // Reals read back exactly, at no more digits than they need.
    for (const Real r : std::initializer_list<Real>{control::TransferStep, control::RotationStep,
                                                    real::Sin(Turn(7)), real::Cos(Turn(-40)),
                                                    real::FromInt(-32768)}) {
        const double x = real::ToDouble(r);
        const std::string text = host::RealText(x);
        // Exact equality is meant here: a text that reads back as a neighbouring double would not
        // do.
        EXPECT_EQ(std::stod(text), x) << text;
        // One significant digit fewer reads as another double.
        std::string digits;
        // Collects the significant digits alone. The ".0" added to a whole number is cut off
        // first, and zeros are skipped until another digit has come: "0.06000000000000227" gives
        // the 16 digits 6000000000000227, and "-32768.0" gives 32768.
        for (const char c : text.substr(0, text.size() - (text.ends_with(".0") ? 2 : 0))) {
            if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) {
                digits += c;
            }
        }
        // The precision below is one less than this count. From a single digit it would be 0,
        // which %g takes as 1, so the text would not be any shorter and the comparison would prove
        // nothing.
        ASSERT_GE(digits.size(), 2u) << text;
        char fewer[40];
        std::snprintf(fewer, sizeof fewer, "%.*g", static_cast<int>(digits.size() - 1), x);
        EXPECT_NE(std::stod(fewer), x) << text << " as " << fewer;
    }
}

// Only X follows the argument, so that a test can tell frames apart by it. The corners stay those
// of x = 24, where they agree with the sides: 24 + 76 = 100 and 48 + 52 = 100.
host::ExplainedFrame SomeFrame(int x) {
    host::ExplainedFrame f{};
    f.X = x;
    f.Y = 48;
    f.Width = 76;
    f.Height = 52;
    f.Cosine = 1;
    f.Corners = {{{24, 48}, {100, 48}, {100, 100}, {24, 100}}};
    f.CornerPoints = {{{24, 48}, {100, 48}, {100, 100}, {24, 100}}};
    return f;
}

TEST(ExplainedJson, NullWhereThereIsNothing) {
    // Graphics is left at its default, which gives the mode "text".
    host::ExplainedState title;
    title.Wait = 1;
    EXPECT_EQ(host::ExplainedJson(title),
              "{\"wait\":1,\"mode\":\"text\",\"frame\":null,\"source\":null,\"map\":null,"
              "\"last_transfer\":null}");

    host::ExplainedState s;
    s.Wait = 7;
    s.Graphics = true;
    s.Frame = SomeFrame(24);
    // Reals carry a ".0" and integers do not, which is how corners and corner_points differ here
    // although their values are the same.
    EXPECT_EQ(host::ExplainedJson(s),
              "{\"wait\":7,\"mode\":\"graphics\",\"frame\":{\"x\":24,\"y\":48,\"width\":76,"
              "\"height\":52,\"angle\":0.0,\"sine\":0.0,\"cosine\":1.0,\"corners\":[[24.0,48.0],"
              "[100.0,48.0],[100.0,100.0],[24.0,100.0]],\"corner_points\":[[24,48],[100,48],"
              "[100,100],[24,100]]},\"source\":null,\"map\":null,\"last_transfer\":null}");
}

TEST(ExplainedJson, MapAndLastTransfer) {
    host::ExplainedState s;
    s.Wait = 9;
    s.Graphics = true;
    s.Frame = SomeFrame(30);
    s.Source = SomeFrame(24);
    host::ExplainedMap m{};
    m.Matrix = {{{2, 0}, {0, 0.5}}};
    m.Offset = {80, -190.25};
    m.Stretch = {2, 0.5};
    // More digits than the panel would show: the JSON text keeps them, as RealText does when no
    // digits are asked for.
    m.TurnDegrees = -3.4377467707849396;
    m.AreaRatio = 1;
    m.Samples = 3666;
    s.Map = m;
    // The frames of the transfer have x = 1 and x = 2, unlike the current frame's 30 and the
    // source's 24, so the searches below cannot be met by a frame in the wrong place.
    s.LastTransfer = host::ExplainedTransfer{SomeFrame(1), SomeFrame(2), m, 9801};
    const std::string json = host::ExplainedJson(s);
    EXPECT_NE(json.find(",\"source\":{\"x\":24,"), std::string::npos) << json;
    EXPECT_NE(json.find(",\"map\":{\"matrix\":[[2.0,0.0],[0.0,0.5]],\"offset\":[80.0,-190.25],"
                        "\"stretch\":[2.0,0.5],\"turn_degrees\":-3.4377467707849396,"
                        "\"area_ratio\":1.0,\"samples\":3666}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(",\"last_transfer\":{\"source\":{\"x\":1,"), std::string::npos) << json;
    EXPECT_NE(json.find("},\"target\":{\"x\":2,"), std::string::npos) << json;
    // The sample count follows straight after the target's corner points. It comes from the
    // transfer's own map.
    EXPECT_NE(json.find("]]},\"samples\":3666,\"pixels_written\":9801}}"), std::string::npos)
        << json;
    // A count of -1 stands for an unknown number of pixels and is written as null, not as a
    // number.
    s.LastTransfer->PixelsWritten = -1;
    EXPECT_NE(host::ExplainedJson(s).find("\"pixels_written\":null}"), std::string::npos);
}

// Joins the lines with a space before searching, so a sentence is found even where the panel has
// wrapped it. For the same reason a match may span two lines, and does not show that the words
// stand on one.
bool Says(const std::vector<host::PanelLine>& lines, const std::string& words) {
    std::string all;
    for (const host::PanelLine& line : lines) {
        all += line.Text + " ";
    }
    return all.find(words) != std::string::npos;
}

TEST(PanelLines, SayWhatTheProgramWaitsForWithinTheWidth) {
    host::ExplainedState s;
    s.Graphics = true;
    s.Frame = SomeFrame(24);
    // Kept until the end of the test, where the width of its lines is checked together with the
    // other two panels.
    const auto choose = host::PanelLines(s);
    EXPECT_TRUE(Says(choose, "choose the source: Enter fixes it"));
    EXPECT_FALSE(Says(choose, "THE MAP"));

    s.Source = SomeFrame(0);
    host::ExplainedMap m{};
    // Numbers as wide as six significant digits make them.
    m.Matrix = {{{-0.0782063741834651, -1234.56789}, {0, 1}}};
    // Six digits turn -123456.789 into -123457.0 on the panel, as the check of the whole matrix
    // row further down shows.
    m.Offset = {-123456.789, -0.000123456789};
    m.Inverse = {{{-0.0782063741834651, -1234.56789}, {0, 1}}};
    m.InverseOffset = {-99999.9, 1e-7};
    m.USamples = 141;
    m.VSamples = 141;
    m.Samples = 19881;
    s.Map = m;
    s.LastTransfer = host::ExplainedTransfer{SomeFrame(1), SomeFrame(2), m, 9801};
    s.JustTransferred = true;
    const auto fixed = host::PanelLines(s);
    EXPECT_TRUE(Says(fixed, "source fixed: move the frame to the target, Enter copies"));
    // The panel groups thousands with a comma; the JSON text writes its counts plainly.
    EXPECT_TRUE(Says(fixed, "141 x 141 = 19,881 sample points"));
    EXPECT_TRUE(Says(fixed, "-0.0782064"));
    EXPECT_TRUE(Says(fixed, "19,881 samples, 9,801 pixels written"));
    EXPECT_TRUE(Says(fixed, "THE TRANSFER JUST DONE"));
    // A whole row with its padding, since the columns have to line up and words alone would not
    // show that.
    EXPECT_TRUE(Says(fixed, " M [-0.0782064   -1234.57 ] b  [ -123457.0 ]"));
    // The widest a frame and a map get: corners and sides at their 16-bit
    // extremes, an angle of many turns, the largest sample counts.
    host::ExplainedFrame wide = SomeFrame(-32768);
    // These values are chosen for the length of their text and need not fit together as one real
    // frame.
    wide.Y = -32768;
    wide.Width = 995;
    wide.Height = 995;
    wide.Angle = -1234.5678901;
    wide.Sine = -0.000123456789;
    wide.Cosine = -0.99999999;
    for (auto& corner : wide.Corners) {
        corner = {-32768.123456, -33754.987654};
    }
    for (auto& point : wide.CornerPoints) {
        point = {-32768, -32768};
    }
    host::ExplainedMap extreme{};
    extreme.Matrix = {{{-199.123456, -0.000123456}, {-1.0e-7, 0.00502513}}};
    extreme.Offset = {-6543210.9876, 1.0e12};
    extreme.Stretch = {199, 0.00502513};
    extreme.TurnDegrees = -70734.5678;
    extreme.AreaRatio = -1.0e-9;
    extreme.Inverse = extreme.Matrix;
    extreme.InverseOffset = extreme.Offset;
    extreme.USamples = 1399;
    extreme.VSamples = 1399;
    // 1399 * 1399 is 1957201, the same number as the transfer's pixels below, so both counts are
    // at their longest.
    extreme.Samples = 1399 * 1399;
    host::ExplainedState widest;
    widest.Graphics = true;
    widest.Frame = wide;
    widest.Source = wide;
    widest.Map = extreme;
    widest.LastTransfer = host::ExplainedTransfer{wide, wide, extreme, 1957201};
    const auto extremes = host::PanelLines(widest);
    EXPECT_TRUE(Says(extremes, "1,399 x 1,399 = 1,957,201 sample points"));
    // The size counts bytes, which are columns here because the panel's font has one byte to a
    // character.
    for (const auto* lines : {&choose, &fixed, &extremes}) {
        for (const host::PanelLine& line : *lines) {
            EXPECT_LE(line.Text.size(), static_cast<size_t>(host::kPanelColumns)) << line.Text;
        }
    }
}

// Every row of the title screen that holds text has its translation, no
// other row has one, and the key names between < and > come across as
// they are.
TEST(TitleTranslations, OneForEachLineOfTheTitleScreen) {
    testing_support::FakeHost host;
    machine::Machine m(host, "/nonexistent-directory-for-tests");
    control::ResetProgram();
    // The host has no keys to give, so the program stops at the first one it waits for, and the
    // title screen is left in the text memory. Another result would mean that the screen read
    // below is not that one.
    ASSERT_EQ(machine::Run(m, [] { control::RunProgram(); }),
              testing_support::FakeHost::kOutOfKeys);
    std::map<int, std::string> translated;
    for (const host::TitleTranslation& t : host::TitleTranslations()) {
        // emplace refuses a row that is already there, which is how a second translation for it
        // shows up.
        EXPECT_TRUE(translated.emplace(t.Row, t.English).second) << "row " << t.Row << " twice";
    }
    const std::regex key_name("<[^>]*>");
    // Rows and columns count from 1 here, and the outermost ones are left out on all four sides.
    // The index takes 1 off both: row 2, column 2 is cell kTextColumns + 1.
    for (int row = 2; row <= machine::kTextRows - 1; ++row) {
        std::string text;
        for (int column = 2; column < machine::kTextColumns; ++column) {
            text +=
                static_cast<char>(m.Text()[(row - 1) * machine::kTextColumns + column - 1].Char);
        }
        const bool blank = text.find_first_not_of(' ') == std::string::npos;
        EXPECT_EQ(translated.count(row), blank ? 0u : 1u) << "row " << row;
        // A missing translation has been reported just above. Going on would make translated[row]
        // insert an empty one and report the key names as well.
        if (blank || translated.count(row) == 0) {
            continue;
        }
        // The pattern stops at the first ">", so "<PgUp>,<PgDn>" gives two names and not one long
        // match.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), key_name);
             it != std::sregex_iterator(); ++it) {
            EXPECT_NE(translated[row].find(it->str()), std::string::npos)
                << "row " << row << ": " << it->str();
        }
    }
    // And the panel shows them, wrapped within its width.
    host::ExplainedState title;
    // A state with nothing set is in text mode, for which the panel shows the title's translation.
    const auto lines = host::PanelLines(title);
    EXPECT_TRUE(Says(lines, "Press any key !"));
    EXPECT_TRUE(Says(lines, "<PgUp>,<PgDn> - turn of the cursor,"));
    for (const host::PanelLine& line : lines) {
        EXPECT_LE(line.Text.size(), static_cast<size_t>(host::kPanelColumns)) << line.Text;
    }
}

}  // namespace
