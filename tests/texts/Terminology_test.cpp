// The built-in translations as a native crafter reads them: one word per
// concept in each language, the right meaning for a tool, and menus that Alt
// can reach in Japanese and Chinese.
#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>

namespace {

using TermsByLanguage = std::map<QString, QString>;  // code -> pattern every text of the concept holds

// Every key whose English text matches `english` (less the keys in `others`,
// where the English word names something else) must use the language's term,
// and none of `wrong`, another concept's term.
void expectTerm(const TMultiLang& table, const char* what, const QString& english, const TermsByLanguage& terms,
                const TermsByLanguage& wrong = {}, const QStringList& others = {}) {
    // \w and \b of every script, not only ASCII's.
    const auto options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
    const QRegularExpression englishTerm(english, options);
    const TIndividualLang en = table.languageTable(QStringLiteral("en"));
    EXPECT_EQ(terms.size() + 1, std::size_t(table.languageCodes().size())) << what << ": a term for every language";
    int keys = 0;
    for (auto it = en.cbegin(); it != en.cend(); ++it) {
        if (others.contains(it.key()) || !englishTerm.match(it.value()).hasMatch()) continue;
        ++keys;
        for (const auto& [code, pattern] : terms) {
            const QString text = table.languageTable(code).value(it.key());
            if (text.isEmpty()) continue;  // English stands in
            EXPECT_TRUE(QRegularExpression(pattern, options).match(text).hasMatch())
                << what << ": " << code.toStdString() << " " << it.key().toStdString() << " \"" << text.toStdString()
                << "\" lacks " << pattern.toStdString();
            const auto no = wrong.find(code);
            if (no != wrong.end())
                EXPECT_FALSE(QRegularExpression(no->second, options).match(text).hasMatch())
                    << what << ": " << code.toStdString() << " " << it.key().toStdString() << " \""
                    << text.toStdString() << "\" has " << no->second.toStdString();
        }
    }
    for (const QString& key : others) EXPECT_TRUE(en.contains(key)) << what << ": " << key.toStdString();
    EXPECT_GT(keys, 1) << what;
}

} // namespace

// The pricking iron, the stitch pitch and the stitching hole are one word each
// in a language, the word of the pricking-iron toolbox and the stitch tool.
TEST(Terminology, OneTermPerConceptInEachLanguage) {
    const TMultiLang table;
    expectTerm(table, "pricking iron", QStringLiteral("pricking[- ]iron"),
               {{"ja", "菱目打ち"}, {"am", "ծակիչ"}, {"de", "Stecheisen"}, {"es", "cincel"}, {"fr", "griffe"},
                {"it", "pricell"}, {"no", "stingmeis"}, {"pl", "przebijak"}, {"pb", "garfo"}, {"ro", "d[ăa]l[țt]"},
                {"ru", "пробойник"}, {"tr", "çatal zımba"}, {"zh-cn", "菱斩"}, {"uk", "пробійник"}});
    expectTerm(table, "pitch", QStringLiteral("\\bpitch\\b"),
               {{"ja", "ピッチ"}, {"am", "քայլ"}, {"de", "Stichabstand"}, {"es", "paso"}, {"fr", "\\bpas\\b"},
                {"it", "passo"}, {"no", "stingavstand"}, {"pl", "rozstaw"}, {"pb", "passo"}, {"ro", "\\bpas"},
                {"ru", "шаг"}, {"tr", "aralı"}, {"zh-cn", "针距"}, {"uk", "крок"}});
    expectTerm(table, "stitching hole", QStringLiteral("stitching holes?(?! type)"),
               {{"ja", "縫い穴"}, {"am", "անցք"}, {"de", "Stichl"}, {"es", "agujero"}, {"fr", "trou"},
                {"it", "for[oi]"}, {"no", "stinghull"}, {"pl", "otw"}, {"pb", "furo"}, {"ro", "g[ăa]ur"},
                {"ru", "отверсти"}, {"tr", "deli[kğ]"}, {"zh-cn", "缝线孔"}, {"uk", "отв[оі]р"}});
    expectTerm(table, "parts repository", QStringLiteral("\\brepositor(y|ies)\\b"),
               {{"ja", "リポジトリ"}, {"am", "պահոց"}, {"de", "bibliothek"}, {"es", "biblioteca"}, {"fr", "biblioth"},
                {"it", "archivi"}, {"no", "bibliotek"}, {"pl", "bibliote"}, {"pb", "biblioteca"}, {"ro", "bibliotec"},
                {"ru", "хранилищ"}, {"tr", "kütüphane"}, {"zh-cn", "模板库"}, {"uk", "сховищ"}});
    expectTerm(table, "settings", QStringLiteral("(^|\\[|\\bthe |\\bsome )settings\\b"),
               {{"ja", "設定"}, {"am", "կարգավորում"}, {"de", "einstellung"}, {"es", "configuraci"}, {"fr", "paramètre"},
                {"it", "impostazion"}, {"no", "innstilling"}, {"pl", "ustawie"}, {"pb", "configura"}, {"ro", "setăr"},
                {"ru", "настройк"}, {"tr", "ayar"}, {"zh-cn", "设置"}, {"uk", "налаштуван"}},
               // Never "options" beside them: the program has no Options menu.
               {{"ja", "オプション"}, {"de", "optionen"}, {"es", "opci"}, {"fr", "\\boptions\\b"}, {"it", "opzion"},
                {"no", "alternativ"}, {"pl", "opcj"}, {"pb", "opç"}, {"ro", "opțiun"}, {"ru", "опци"}, {"tr", "seçenek"},
                {"zh-cn", "选项"}});
    expectTerm(table, "layer", QStringLiteral("\\blayers?\\b"),
               {{"ja", "レイヤー"}, {"am", "շերտ"}, {"de", "ebene"}, {"es", "capa"}, {"fr", "calque"},
                {"it", "livell"}, {"no", "lag"}, {"pl", "warstw"}, {"pb", "camada"}, {"ro", "strat"},
                {"ru", "сло[йяеюиё]"}, {"tr", "katman"}, {"zh-cn", "图层"}, {"uk", "шар"}});
    expectTerm(table, "stitch line", QStringLiteral("\\bstitch(ing)? lines?\\b"),
               {{"ja", "縫い線"}, {"am", "կարի գ(ի|ծ)"}, {"de", "Stichlinie"}, {"es", "l[ií]neas? de costura"},
                {"fr", "lignes? de couture"}, {"it", "line[ae] di cucitura"}, {"no", "sømlinje"}, {"pl", "lini\\w* szwu"},
                {"pb", "linhas? de costura"}, {"ro", "lini\\w* de cus[ăa]tur"}, {"ru", "лини\\w* строчки"},
                {"tr", "dikiş çizgi"}, {"zh-cn", "缝线"}, {"uk", "лін\\w* шва"}});
    // The offset tool; the box joint's and the dice cup's offsets are distances.
    expectTerm(table, "offset", QStringLiteral("\\boffset"),
               {{"ja", "オフセット"}, {"am", "շեղ"}, {"de", "vers[ae]tz"}, {"es", "desfas"}, {"fr", "décal"},
                {"it", "offset"}, {"no", "forskyv"}, {"pl", "odsunię"}, {"pb", "desloca"}, {"ro", "offset"},
                {"ru", "смещени"}, {"tr", "ofset"}, {"zh-cn", "偏移"}, {"uk", "відступ"}},
               {}, {"lblBJ_BottomOffset", "lblBJ_LidTopOffset", "lblDC_OffsetToStitchLine_sb",
                    "lblDC_OffsetToStitchLine_ss", "lblDC_OffsetToStitchLine_sd", "lblDC_OffsetToStitchLine_st"});
    // The corner tool rounds a corner with a radius: never the chamfer's word.
    expectTerm(table, "corner rounding", QStringLiteral("\\bbevel|round their corner|is rounded"),
               {{"ja", "丸め"}, {"am", "կլորաց"}, {"de", "ab(zu)?rund|abgerundet"}, {"es", "redonde"}, {"fr", "arrondi"},
                {"it", "arrotond"}, {"no", "avrund|rund(e|es) av"}, {"pl", "zaokrągl"}, {"pb", "arredond"},
                {"ro", "rotunj"}, {"ru", "скругл"}, {"tr", "yuvarla"}, {"zh-cn", "圆角|倒圆"}, {"uk", "заокругл"}},
               {{"ja", "面取り"}, {"am", "թեք"}, {"de", "\\bfase"}, {"es", "chafl"}, {"fr", "chanfrein"}, {"it", "smuss"},
                {"no", "\\bfas\\b"}, {"pl", "\\bfaz"}, {"pb", "chanfr"}, {"ro", "teși"}, {"ru", "фаск"}, {"tr", "\\bpah"},
                {"zh-cn", "倒角|斜角"}, {"uk", "фаск"}});
    // The 3-D model's chamfer.
    expectTerm(table, "chamfer", QStringLiteral("\\bchamfer"),
               {{"ja", "C面取り"}, {"am", "թեք"}, {"de", "Fase"}, {"es", "chaflán"}, {"fr", "chanfrein"}, {"it", "smusso"},
                {"no", "\\bfas"}, {"pl", "\\bfaz"}, {"pb", "chanfro"}, {"ro", "teșit"}, {"ru", "фаск"}, {"tr", "\\bpah"},
                {"zh-cn", "倒角"}, {"uk", "фаск"}});
    expectTerm(table, "outline", QStringLiteral("\\boutlines?\\b"),
               {{"ja", "輪郭"}, {"am", "եզրագ"}, {"de", "Umriss"}, {"es", "contorno"}, {"fr", "contour"}, {"it", "contorn"},
                {"no", "omriss"}, {"pl", "kontur"}, {"pb", "contorno"}, {"ro", "contur"}, {"ru", "контур"},
                {"tr", "hat"}, {"zh-cn", "轮廓"}, {"uk", "контур"}});
}

// Words with the wrong meaning: the corner tool rounds with a radius (no
// chamfer word), and the box-joint generator makes a box joint (no splice).
TEST(Terminology, ToolsAreNamedForWhatTheyDo) {
    const TMultiLang table;
    struct Case {
        const char* key;
        const char* lang;
        const char* required;
        const char* wrong;
    };
    const Case cases[] = {
        {"sbMentori", "zh-cn", "圆角", "倒角"},          {"lblMentoriRadius", "zh-cn", "圆角", "倒角"},
        {"CantMentori", "zh-cn", "圆角", "倒角"},        {"BevelRadiusTooLarge", "zh-cn", "圆角", "倒角"},
        {"chkMentoriWithoutCtrl", "zh-cn", "圆角", "倒角"}, {"sbMentori", "it", "rrotond", "muss"},
        {"lblMentoriRadius", "it", "rrotond", "muss"},   {"CantMentori", "it", "rrotond", "muss"},
        {"BevelRadiusTooLarge", "it", "rrotond", "muss"}, {"chkMentoriWithoutCtrl", "it", "rrotond", "muss"},
        {"sbMentori", "ro", "otunj", "teși"},            {"lblMentoriRadius", "ro", "otunj", "teși"},
        {"CantMentori", "ro", "otunj", "teși"},          {"BevelRadiusTooLarge", "ro", "otunj", "teși"},
        {"chkMentoriWithoutCtrl", "ro", "otunj", "teși"}, {"sbMentori", "tr", "yuvarla", "pah"},
        {"lblMentoriRadius", "tr", "yuvarla", "pah"},    {"CantMentori", "tr", "yuvarla", "pah"},
        {"BevelRadiusTooLarge", "tr", "yuvarla", "pah"}, {"chkMentoriWithoutCtrl", "tr", "yuvarla", "pah"},
        {"actBoxJoint", "fr", "queues droites", "entures"},
        // Japanese: the corner tool rounds (角丸め); 面取り is the STL export's chamfer.
        {"sbMentori", "ja", "角丸め", "面取り"},          {"lblMentoriRadius", "ja", "角丸め", "面取り"},
        {"CantMentori", "ja", "角丸め", "面取り"},        {"BevelRadiusTooLarge", "ja", "角丸め", "面取り"},
        {"chkMentoriWithoutCtrl", "ja", "角丸め", "面取り"}, {"edge_chamfer", "ja", "C面取り", "角丸め"},
    };
    for (const Case& c : cases) {
        const QString text = table.languageTable(QString::fromLatin1(c.lang)).value(QString::fromLatin1(c.key));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.required), Qt::CaseInsensitive)) << c.lang << " " << c.key;
        EXPECT_FALSE(text.contains(QString::fromUtf8(c.wrong), Qt::CaseInsensitive)) << c.lang << " " << c.key;
    }
}

// Alt reaches a Japanese or Chinese menu through a Latin letter: "ファイル(&F)",
// the letter English marks, after the caption (before "...").
TEST(Terminology, JapaneseAndChineseMnemonicsAreLatinLettersInBrackets) {
    const TMultiLang table;
    const TIndividualLang en = table.languageTable(QStringLiteral("en"));
    const QRegularExpression mnemonic(QStringLiteral("&(?![& ])"));
    const QRegularExpression bracketed(QStringLiteral("^[^&]+\\(&([A-Z])\\)(\\.\\.\\.)?$"));
    int checked = 0;
    for (auto it = en.cbegin(); it != en.cend(); ++it) {
        const QRegularExpressionMatch english = mnemonic.match(it.value());
        if (!english.hasMatch()) continue;
        const QChar letter = it.value().at(english.capturedEnd()).toUpper();
        for (const char* code : {"ja", "zh-cn"}) {
            const QString text = table.languageTable(QString::fromLatin1(code)).value(it.key());
            const QRegularExpressionMatch m = bracketed.match(text);
            ASSERT_TRUE(m.hasMatch()) << code << " " << it.key().toStdString() << " \"" << text.toStdString() << "\"";
            EXPECT_EQ(m.captured(1), QString(letter)) << code << " " << it.key().toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 14);
}
