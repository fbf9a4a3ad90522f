// State tax registrations: the published vectors of every state, single-digit
// changes, the message of ValidaInscricaoEstatual.
#include "common/InscricaoEstadual.h"
#include "common/UFuncoesTexto.h"
#include "platform/dialogs/DialogsRoteirizados.h"

#include <gtest/gtest.h>

using namespace kivaro;

namespace {

// A Vetor pairs a state code with a registration number as text.
struct Vetor {
    const char* uf;
    const char* numero;
};

const Vetor validos[] = {
    {"AC", "0100482300112"}, {"AC", "0108368143106"}, {"AL", "240000048"},     {"AL", "247424170"},
    {"AP", "030123459"},     {"AP", "030170071"},     {"AM", "041939808"},     {"AM", "046893830"},
    {"BA", "12345663"},      {"BA", "61234557"},      {"BA", "100000306"},     {"BA", "078771760"},
    {"CE", "060000015"},     {"CE", "853511942"},     {"DF", "0730000100109"}, {"DF", "0801949600112"},
    {"ES", "082223548"},     {"ES", "639191444"},     {"GO", "109876547"},     {"GO", "200031520"},
    {"GO", "113636920"},     {"MA", "120000385"},     {"MA", "120000040"},     {"MT", "00130000019"},
    {"MT", "132814145"},     {"MS", "283037598"},     {"MS", "280000006"},     {"MG", "0623079040081"},
    {"MG", "4333908330177"}, {"PA", "159999995"},     {"PA", "152298517"},     {"PA", "750000023"},
    {"PA", "760000018"},     {"PA", "771234562"},     {"PA", "789999994"},     {"PA", "790000008"},
    {"PB", "160000017"},     {"PB", "060000015"},     {"PR", "1234567850"},    {"PR", "4447953604"},
    {"PE", "032141840"},     {"PE", "288625706"},     {"PE", "18100100000049"}, {"PI", "193016567"},
    {"PI", "012345679"},     {"RJ", "78045302"},      {"RJ", "62545372"},      {"RN", "200400401"},
    {"RN", "2000400400"},    {"RS", "2243658792"},    {"RS", "8001234507"},    {"RO", "00000000625213"},
    {"RO", "101625213"},     {"RO", "01078042249751"}, {"RR", "240061536"},    {"RR", "240017556"},
    {"SC", "251040852"},     {"SC", "330430572"},     {"SP", "110042490114"},  {"SP", "P011004243002"},
    {"SE", "271234563"},     {"SE", "017682606"},     {"TO", "290406366"},     {"TO", "294467696"},
    {"TO", "29010227836"},
};

// ie::valida must reject every entry here. Most entries are a valid vector with one check digit
// changed.
const Vetor invalidos[] = {
    {"AC", "0100482300115"}, {"AL", "240000040"},     {"AP", "030123450"},      {"AM", "041939800"},
    {"BA", "61234559"},      {"BA", "038343001"},     {"CE", "060000010"},      {"DF", "0754002000175"},
    {"ES", "082223540"},     {"GO", "109876542"},     {"MA", "120000386"},      {"MT", "00132466444"},
    {"MS", "283037591"},     {"MG", "0623079040045"}, {"MG", "4333908330176"},  {"PA", "159999999"},
    {"PB", "160000018"},     {"PR", "1234567860"},    {"PR", "1234567859"},     {"PE", "032141849"},
    {"PE", "18100100000048"}, {"PI", "193016560"},    {"RJ", "78045304"},       {"RN", "2000400403"},
    {"RS", "2243658791"},    {"RO", "00000001721489"}, {"RO", "101625218"},     {"RR", "240041458"},
    {"SC", "251040858"},     {"SP", "110042490115"},  {"SP", "110042490104"},   {"SP", "P011004245002"},
    {"PA", "740000004"},     {"SP", "P111004244002"},  {"SP", "P212345677000"},
    {"SE", "271234564"},     {"TO", "290406360"},     {"TO", "01047737427"},
};

// Positions of the check digits (from 0) of each valid vector's form.
std::vector<int> posicoesVerificadoras(const QString& uf, const QString& n) {
    // For PR "1234567850", t is 10 and the result is {8, 9}, the last two digits. For SP
    // "110042490114", the result is {8, 11}. In the 'P' form, the single check digit sits at index
    // 9, after the letter.
    const int t = static_cast<int>(n.size());
    if (uf == "SP" && n.startsWith('P')) return {9};
    if (uf == "SP") return {8, 11};
    if (uf == "BA" || uf == "AC" || uf == "DF" || uf == "MG" || uf == "PR" || (uf == "PE" && t == 9))
        return {t - 2, t - 1};
    return {t - 1};
}

// Characters the state's rule leaves unchecked: the first three digits of
// Rondônia's old form, the last three of São Paulo's rural producers.
bool naoVerificada(const QString& uf, const QString& n, int pos) {
    if (uf == "RO" && n.size() == 9) return pos < 3;
    if (uf == "SP" && n.startsWith('P')) return pos >= 10;
    return false;
}

} // namespace

TEST(InscricaoEstadual, VetoresValidosDeTodosOsEstados) {
    QSet<QString> ufs;
    for (const Vetor& v : validos) {
        EXPECT_TRUE(ie::valida(v.numero, v.uf)) << v.uf << " " << v.numero;
        ufs.insert(v.uf);
    }
    EXPECT_EQ(ufs.size(), 27);
}

TEST(InscricaoEstadual, VetoresInvalidos) {
    for (const Vetor& v : invalidos) EXPECT_FALSE(ie::valida(v.numero, v.uf)) << v.uf << " " << v.numero;
}

// Each check digit is replaced in turn by each of the other nine digits through (digit + d) % 10
// for d from 1 to 9. With d = 9, a '2' becomes '1'. Every such change must be rejected.
TEST(InscricaoEstadual, QualquerTrocaDeDigitoVerificadorFalha) {
    for (const Vetor& v : validos) {
        const QString n = v.numero;
        for (int pos : posicoesVerificadoras(v.uf, n)) {
            for (int d = 1; d <= 9; ++d) {
                QString m = n;
                m[pos] = QChar('0' + (n[pos].digitValue() + d) % 10);
                EXPECT_FALSE(ie::valida(m, v.uf)) << v.uf << " " << qPrintable(m);
            }
        }
    }
}

TEST(InscricaoEstadual, UmDigitoDaBaseAlteradoFalha) {
    // One more unit in any checked digit of the base changes the weighted sum
    // in a way every state's rule sees.
    for (const Vetor& v : validos) {
        const QString n = v.numero;
        for (int pos = 0; pos < n.size(); ++pos) {
            if (!n[pos].isDigit() || naoVerificada(v.uf, n, pos)) continue;
            QString m = n;
            // The digit goes up by one modulo 10, so a 9 becomes 0. Non-digits such as the SP 'P'
            // are skipped. In TO's 11-digit form, indices 2 and 3 hold a type, so raising index 3
            // of "29010227836" gives "02", another accepted type, and that case is skipped.
            m[pos] = QChar('0' + (n[pos].digitValue() + 1) % 10);
            if (QString(v.uf) == "TO" && n.size() == 11 && pos == 3 && m.mid(2, 2) == "02") continue;  // another valid type
            EXPECT_FALSE(ie::valida(m, v.uf)) << v.uf << " " << qPrintable(m);
        }
    }
}

TEST(InscricaoEstadual, DigitosForaDaRegraNaoSaoVerificados) {
    // Unweighed characters may be anything. TO type 02 is accepted while type 04 is rejected, so
    // the type is checked against a set of accepted values.
    EXPECT_TRUE(ie::valida("999625213", "RO"));
    EXPECT_TRUE(ie::valida("P011004243999", "SP"));
    EXPECT_TRUE(ie::valida("29020227836", "TO"));  // type 02 instead of 01
    EXPECT_FALSE(ie::valida("29040227836", "TO"));  // type 04 does not exist
}

TEST(InscricaoEstadual, FormaEPontuacao) {
    struct Caso {
        const char* numero;
        const char* uf;
        bool valido;
    } casos[] = {
        {"110.042.490.114", "SP", true},  {"110 042 490 114", "SP", true},  {"p-01100424.3/002", "SP", true},
        {"110042490114", "sp", true},     {" 110042490114 ", " SP ", true}, {"P110042490114", "MG", false},
        {"11004249011", "SP", false},     {"1100424901140", "SP", false},   {"11004249011A", "SP", false},
        {"", "SP", false},                {"...", "SP", false},             {"110042490114", "XX", false},
        {"110042490114", "", false},      {"ISENTO", "SP", true},           {"isento", "RS", true},
        {" Isento ", "BA", true},         {"ISENTO", "EX", false},          {"ISENTA", "SP", false},
        {"130000019", "MT", true},  // shorter numbers are padded with zeros
        {"001300000190", "MT", false},
        {"11094402" "0", "GO", true},     {"11094402" "1", "GO", true},     // either digit for this base
        {"101031051", "GO", true},  // r = 1 inside the special range gives 1
    };
    // Dots, spaces, hyphens and slashes are ignored. A lowercase 'p' and a lowercase state are
    // accepted, and surrounding spaces are dropped. Letters anywhere else are rejected. "ISENTO"
    // in any case passes only for a known state, so "EX" fails and the spelling "ISENTA" fails
    // too.
    for (const Caso& c : casos) EXPECT_EQ(ie::valida(c.numero, c.uf), c.valido) << c.uf << " [" << c.numero << "]";
}

TEST(InscricaoEstadual, MensagemQuandoInvalida) {
    // dlg records the messages shown while it exists, so it must be created before the calls it
    // checks.
    DialogsDeTeste dlg;
    EXPECT_TRUE(ValidaInscricaoEstatual("110.042.490.114", "SP"));
    EXPECT_TRUE(dlg.mensagens().empty());
    // Each rejection shows one message, "Inscrição inválida para" followed by the state as given,
    // titled "Erro" with the error icon and an OK button. A valid number shows nothing, and an
    // unknown state is reported the same way.
    EXPECT_FALSE(ValidaInscricaoEstatual("110042490115", "SP"));
    EXPECT_FALSE(ValidaInscricaoEstatual("123", "ZZ"));
    const auto m = dlg.mensagens();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], (DialogsRoteirizados::Registro{"Inscrição inválida para SP", "Erro", Icone::Erro, BotaoOk}));
    EXPECT_EQ(m[1].texto, "Inscrição inválida para ZZ");
}
