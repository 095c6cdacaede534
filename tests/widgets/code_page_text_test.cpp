// The code pages of job text: every byte keeps its character both ways, the Windows-1250 table
// agrees with the system's converter, characters a code page cannot hold are refused by name, and
// the locale picks the code page its users write in.
#include "widgets/code_page_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <QLineEdit>
#include <QTest>
#include <array>
#include <cerrno>
#include <string>

#include "tooltip_probe.h"

namespace tarkelo {
namespace {

// Checks the conversion between bytes and characters in both code pages, and the choices made
// around it. Tables of named cases pair a byte with its character, a text with the character that
// must be refused, and a number or a locale with its page. A round trip alone could pass with two
// entries swapped the same way in both directions, so fixed pairs and the system's iconv check the
// table from outside. The last test puts a validator on a real QLineEdit and follows one key press
// through to the kept text and the tooltip.
constexpr std::array kPages = {CodePage::Latin1, CodePage::Windows1250};

std::string AllBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end. Byte 0 goes in as well: push_back keeps it, where building from a C string would stop
    // at it.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(CodePageText, EveryByteComesBackAsItWentIn) {
    for (const CodePage page : kPages) {
        SCOPED_TRACE(std::string(CodePageName(page)));
        const QString text = BytesToText(AllBytes(), page);
        ASSERT_EQ(text.size(), 256);
        EXPECT_EQ(TextToBytes(text, page), AllBytes());
        // The same trip again one byte at a time, so that a failure names the byte instead of
        // showing two strings of 256.
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            EXPECT_EQ(TextToBytes(BytesToText(one, page), page), one) << "byte " << b;
        }
    }
}

TEST(CodePageText, BytesStandForTheirCharacters) {
    struct Case {
        const char* name;
        CodePage page;
        unsigned char byte;
        char16_t character;
    };
    // Some bytes appear under both pages to prove that the page is obeyed: 0xF8 is ř in
    // Windows-1250 but ø in Latin-1, and 0x8A is Š in one and a control character in the other.
    const Case cases[] = {
        {"ASCII in Windows-1250", CodePage::Windows1250, 'M', u'M'},
        {"r with caron", CodePage::Windows1250, 0xF8, u'ř'},
        {"c with caron", CodePage::Windows1250, 0xE8, u'č'},
        {"capital S with caron in the upper C1 range", CodePage::Windows1250, 0x8A, u'Š'},
        {"z with caron", CodePage::Windows1250, 0x9E, u'ž'},
        {"u with ring", CodePage::Windows1250, 0xF9, u'ů'},
        {"euro sign", CodePage::Windows1250, 0x80, u'€'},
        {"no-break space", CodePage::Windows1250, 0xA0, u'\u00A0'},
        {"undefined 0x81 as its C1 control", CodePage::Windows1250, 0x81, u'\u0081'},
        {"undefined 0x83 as its C1 control", CodePage::Windows1250, 0x83, u'\u0083'},
        {"undefined 0x88 as its C1 control", CodePage::Windows1250, 0x88, u'\u0088'},
        {"undefined 0x90 as its C1 control", CodePage::Windows1250, 0x90, u'\u0090'},
        {"undefined 0x98 as its C1 control", CodePage::Windows1250, 0x98, u'\u0098'},
        {"o with stroke in Latin-1", CodePage::Latin1, 0xF8, u'ø'},
        {"C1 control in Latin-1", CodePage::Latin1, 0x8A, u'\u008A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(BytesToText(byte, c.page), QString(QChar(c.character)));
        EXPECT_EQ(TextToBytes(QString(QChar(c.character)), c.page), byte);
    }
}

// The table checked byte by byte against the C library's converter, where it is installed: a
// mistyped entry would show the operator a wrong letter and store a wrong byte.
TEST(CodePageText, Windows1250AgreesWithTheSystemConverter) {
    // Naming the byte order keeps iconv from writing a byte order mark, which would use up the two
    // bytes of room before the character came. The result is read straight into a char16_t, so
    // this counts on a little-endian machine.
    iconv_t converter = iconv_open("UTF-16LE", "CP1250");
    if (converter == iconv_t(-1))
        GTEST_SKIP() << "the system has no CP1250 converter";
    int compared = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        char in = static_cast<char>(b);
        char16_t out = 0;
        char* from = &in;
        std::size_t fromLeft = 1;
        char* to = reinterpret_cast<char*>(&out);
        std::size_t toLeft = sizeof out;
        // A call with null buffers puts the converter back in its initial state, so a byte that
        // failed cannot affect the next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &from, &fromLeft, &to, &toLeft) == std::size_t(-1)) {
            // Only EILSEQ, an invalid input sequence, counts as an undefined byte. Another error,
            // such as too little room for the output, fails here instead of passing for one.
            EXPECT_EQ(errno, EILSEQ) << "byte " << b;
            EXPECT_EQ(CharacterOf(CodePage::Windows1250, static_cast<unsigned char>(b)),
                      char32_t(b))
                << "an undefined byte stands for its C1 control: " << b;
            continue;
        }
        EXPECT_EQ(CharacterOf(CodePage::Windows1250, static_cast<unsigned char>(b)), out)
            << "byte " << b;
        ++compared;
    }
    iconv_close(converter);
    // The loop covers 0x80 to 0xFF, 128 bytes, and 128 - 5 = 123. The bound is a minimum because a
    // converter may also map some of the five, and it fails if the converter rejects so many bytes
    // that little was compared.
    EXPECT_GE(compared, 123);  // all but the five undefined bytes
}

TEST(CodePageText, CharactersOutsideTheCodePageAreRefusedByName) {
    struct Case {
        const char* name;
        CodePage page;
        QString text;
        QString refused;
    };
    // In "a™ñ→" the ™ has a byte in Windows-1250, so ñ is the first character refused and → is not
    // reported. U+1F600 takes two QChars, and both must come back, not half of the pair. U+008A is
    // refused because byte 0x8A already stands for Š, whereas U+0081 has a byte of its own.
    const Case cases[] = {
        {"r with caron in Latin-1", CodePage::Latin1, QStringLiteral("M1=ř*"), QStringLiteral("ř")},
        {"euro sign in Latin-1", CodePage::Latin1, QStringLiteral("€"), QStringLiteral("€")},
        {"o with stroke in Windows-1250", CodePage::Windows1250, QStringLiteral("čø"),
         QStringLiteral("ø")},
        {"the first of two", CodePage::Windows1250, QStringLiteral("a™ñ→"), QStringLiteral("ñ")},
        {"a character beyond 16 bits", CodePage::Windows1250, QStringLiteral("x\U0001F600y"),
         QStringLiteral("\U0001F600")},
        {"a C1 control not in Windows-1250's undefined five", CodePage::Windows1250,
         QStringLiteral("\u008A"), QStringLiteral("\u008A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString refused;
        EXPECT_EQ(TextToBytes(c.text, c.page, &refused), std::nullopt);
        EXPECT_EQ(refused, c.refused);
    }
    EXPECT_EQ(RefusalMessage(QStringLiteral("ř"), CodePage::Latin1),
              QStringLiteral("Znak ř nelze zapsat v kodove strance Latin-1"));
    EXPECT_EQ(RefusalMessage(QStringLiteral("ø"), CodePage::Windows1250),
              QStringLiteral("Znak ø nelze zapsat v kodove strance Windows-1250"));
}

TEST(CodePageText, SetupNamesTheCodePageByNumber) {
    struct Case {
        int number;
        std::optional<CodePage> page;
    };
    // A number without a page gives nullopt, not a default, and the sign counts: -1250 is not
    // taken for 1250.
    const Case cases[] = {
        {1250, CodePage::Windows1250}, {28591, CodePage::Latin1},
        {1252, std::nullopt},          {0, std::nullopt},
        {-1250, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CodePageNumbered(c.number), c.page) << c.number;
}

TEST(CodePageText, TheLocalesOfWindows1250WriteInIt) {
    struct Case {
        const char* locale;
        CodePage page;
    };
    // The last two rows pin the fallback: "C" names no country and ru_RU is on neither side of the
    // choice, yet both get Latin-1.
    const Case cases[] = {
        {"cs_CZ", CodePage::Windows1250}, {"sk_SK", CodePage::Windows1250},
        {"pl_PL", CodePage::Windows1250}, {"hu_HU", CodePage::Windows1250},
        {"sl_SI", CodePage::Windows1250}, {"hr_HR", CodePage::Windows1250},
        {"de_DE", CodePage::Latin1},      {"en_US", CodePage::Latin1},
        {"C", CodePage::Latin1},          {"ru_RU", CodePage::Latin1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultCodePage(QLocale(QString::fromLatin1(c.locale))), c.page) << c.locale;
}

// A field keeps its text when the operator types or pastes a character the code page cannot
// hold, and says why.
TEST(CodePageText, AFieldRefusesWhatItsCodePageCannotHold) {
    struct Case {
        const char* name;
        CodePage page;
        QString typed;
        QString kept;
        QString message;
    };
    const Case cases[] = {
        {"r with caron in Latin-1", CodePage::Latin1, QStringLiteral("ř"), QStringLiteral("12"),
         QStringLiteral("Znak ř nelze zapsat v kodove strance Latin-1")},
        {"r with caron in Windows-1250", CodePage::Windows1250, QStringLiteral("ř"),
         QStringLiteral("12ř"), QString()},
        {"e with acute in Latin-1", CodePage::Latin1, QStringLiteral("é"), QStringLiteral("12é"),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit field;
        // QLineEdit does not take ownership of its validator. The field is passed as the parent so
        // that it deletes the validator with itself.
        field.setValidator(new CodePageValidator(c.page, &field));
        field.setText(QStringLiteral("12"));
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        field.setFocus();
        // Moves to the end without selecting, so the typed character is added after "12" and does
        // not replace it.
        field.end(false);
        const testing::TooltipProbe shown(field);
        // The field inserts the event's text, so the character is passed as text. The key code is
        // only the upper-case form, for example U+0158 for ř.
        QTest::sendKeyEvent(QTest::Click, &field, Qt::Key(c.typed.front().toUpper().unicode()),
                            c.typed, Qt::NoModifier);
        EXPECT_EQ(field.text(), c.kept);
        EXPECT_EQ(shown.Shown(), c.message);
    }
}

}  // namespace
}  // namespace tarkelo
