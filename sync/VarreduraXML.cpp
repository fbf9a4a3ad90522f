/*
 * Reads a UTF-8 XML document from a device in chunks and hands element starts, ends and texts to
 * an EventosXML, giving up at the first construct outside its subset. VarrerXML builds one
 * Varredor per call and runs it. rodar finds the next '<' … '>' pair in the buffer, has marca
 * check the tag and texto decode the text before it, and only then hands both on, so a give-up
 * never leaves half a unit handed on. Buffer positions are kept as offsets (ini_, fim_) because
 * encher moves and may reallocate the buffer. pilha_ and profundidade_ track the open elements.
 */
#include "sync/VarreduraXML.h"

#include <QByteArray>
#include <cstring>
#include <string>
#include <vector>

namespace kivaro {

namespace {

constexpr qsizetype kLeitura = 1 << 20;        // bytes asked of the device at a time
constexpr qsizetype kUnidadeMaxima = 4 << 20;  // a text with its tag beyond this: given up
// Longest element name accepted in a start tag. aplicar copies names into a char16_t array of this
// size, so marca must refuse longer ones.
constexpr qsizetype kNomeMaximo = 256;

using Byte = unsigned char;

bool espaco(Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool inicioNome(Byte c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool parteNome(Byte c) { return inicioNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
// A UTF-8 continuation byte has the form 10xxxxxx.
bool continuacao(Byte c) { return (c & 0xC0) == 0x80; }
// The Char production of XML 1.0: tab, line feed, carriage return, and ranges that leave out the
// other controls, the surrogates and U+FFFE/U+FFFF.
bool caractereXml(quint32 c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

class Varredor {
public:
    Varredor(QIODevice& d, EventosXML& destino, int profundidadeMaxima, const std::atomic<bool>* parar)
        : d_(d), destino_(destino), maxima_(profundidadeMaxima), parar_(parar) {}

    Varredura rodar() {
        if (!encher()) return desistir();
        const Byte* p = inicio();
        // A UTF-8 byte order mark is skipped only at the very start, before the declaration check.
        if (fim_ - ini_ >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) ini_ += 3;
        if (!declaracao()) return desistir();
        for (;;) {
            // Pointers are rebuilt on each pass because encher may have moved the pending bytes to
            // offset 0 or reallocated buf_; only the offsets ini_ and fim_ survive a refill.
            const Byte* base = inicio() - ini_;
            const Byte* t = base + ini_;
            const Byte* e = base + fim_;
            const auto* lt = static_cast<const Byte*>(std::memchr(t, '<', static_cast<size_t>(e - t)));
            const auto* gt = lt ? static_cast<const Byte*>(std::memchr(lt, '>', static_cast<size_t>(e - lt))) : nullptr;
            // No complete tag is in the buffer yet, because either the '<' or its '>' is still
            // unread. More is read and the search restarts from ini_, keeping the partial unit.
            if (!gt) {
                if (!fimDoArquivo_) {
                    if (!encher()) return desistir();
                    continue;
                }
                // The end: only blanks may follow the root.
                if (lt || !raizFechada_) return desistir();
                for (; t < e; ++t)
                    if (!espaco(*t)) return desistir();
                return {true, marcas_};
            }
            Marca m;
            // marca only inspects the tag. Nothing is handed on or counted until both the tag and
            // the text before it pass, which keeps marcas equal to the events handed on.
            if (!marca(lt, gt, m)) return desistir();
            const qsizetype n = texto(t, lt);
            if (n < 0) return desistir();
            // Complete and well formed: the text goes on, then the tag.
            if (n > 0) destino_.texto(QStringView(saida_.data(), n));
            aplicar(m);
            // ini_ moves past '>' so the next search begins after this tag.
            ini_ = gt + 1 - base;
        }
    }

private:
    enum class Tipo { Inicio, Vazio, Fim };
    // A checked tag awaiting aplicar. nome points into buf_, so it is valid only until the next
    // encher.
    struct Marca {
        Tipo tipo;
        const Byte* nome;
        qsizetype tamanho;
    };

    const Byte* inicio() const { return reinterpret_cast<const Byte*>(buf_.constData()) + ini_; }
    // Reports the starts and ends already handed on, so the caller can skip exactly those when
    // reading again.
    Varredura desistir() const { return {false, marcas_}; }

    // Keeps the unit being read (from ini_) and reads more after it. False
    // when asked to stop, on a read error or when a unit grows too large.
    bool encher() {
        // The stop flag is polled only here, once per refill, so a stop takes effect at the next
        // chunk boundary.
        if (parar_ && parar_->load(std::memory_order_relaxed)) return false;
        // Pending bytes from ini_ are moved to the front, making room before any growth is
        // considered.
        if (ini_ > 0) {
            std::memmove(buf_.data(), buf_.constData() + ini_, static_cast<size_t>(fim_ - ini_));
            fim_ -= ini_;
            ini_ = 0;
        }
        // Example with kLeitura of 1 MiB: the first call finds size 0 and grows to 1 MiB. Later,
        // whenever less than 512 KiB is free, the size doubles, but once more than 4 MiB of one
        // unit is pending the reading gives up.
        if (buf_.size() - fim_ < kLeitura / 2) {
            if (fim_ > kUnidadeMaxima) return false;
            buf_.resize(std::max<qsizetype>(kLeitura, buf_.size() * 2));
        }
        // A read of zero bytes marks end of file; rodar then stops asking for more.
        const qint64 n = d_.read(buf_.data() + fim_, buf_.size() - fim_);
        if (n < 0) return false;
        if (n == 0) fimDoArquivo_ = true;
        fim_ += n;
        return true;
    }

    // The XML declaration, when there is one: version 1.0, encoding UTF-8
    // if named, standalone if named.
    bool declaracao() {
        const Byte* p = inicio();
        const Byte* e = p + (fim_ - ini_);
        // Only "<?xml" followed by a blank counts as a declaration. Anything else, such as another
        // processing instruction, is left to the main loop, whose tag check refuses '?'.
        if (e - p < 6 || std::memcmp(p, "<?xml", 5) != 0 || !espaco(p[5])) return true;  // none (or a PI: given up later)
        p += 5;
        // Skips blanks and tells whether any were skipped, since each pseudo-attribute needs a
        // blank before it.
        auto pular = [&] {
            const Byte* a = p;
            while (p < e && espaco(*p)) ++p;
            return p > a;
        };
        // Reads name = quoted value, with either kind of quote and optional blanks around '='.
        // aceito decides on the value.
        auto atributo = [&](const char* nome, auto aceito) {
            const size_t n = std::strlen(nome);
            if (static_cast<size_t>(e - p) < n || std::memcmp(p, nome, n) != 0) return false;
            p += n;
            pular();
            if (p >= e || *p != '=') return false;
            ++p;
            pular();
            if (p >= e || (*p != '"' && *p != '\'')) return false;
            const Byte aspas = *p++;
            const Byte* v = p;
            while (p < e && *p != aspas) ++p;
            if (p >= e) return false;
            const QByteArray valor(reinterpret_cast<const char*>(v), p - v);
            ++p;
            return aceito(valor);
        };
        // The order is fixed: version, then optional encoding, then optional standalone, each
        // after a blank. For example, <?xml version="1.0" encoding="utf-8"?> passes, while
        // encoding="ISO-8859-1" gives up.
        if (!pular() || !atributo("version", [](const QByteArray& v) { return v == "1.0"; })) return false;
        bool espacado = pular();
        if (espacado && p < e && *p == 'e') {
            if (!atributo("encoding", [](const QByteArray& v) { return v.compare("UTF-8", Qt::CaseInsensitive) == 0; }))
                return false;
            espacado = pular();
        }
        if (espacado && p < e && *p == 's') {
            if (!atributo("standalone", [](const QByteArray& v) { return v == "yes" || v == "no"; })) return false;
            pular();
        }
        if (e - p < 2 || p[0] != '?' || p[1] != '>') return false;
        // ini_ becomes the offset just past "?>", measured from the start of the buffer.
        ini_ = (p + 2) - reinterpret_cast<const Byte*>(buf_.constData());
        return true;
    }

    // The tag from '<' to '>': a start, an empty element or the end of the
    // open element, without attributes. Nothing is changed yet.
    bool marca(const Byte* lt, const Byte* gt, Marca& m) const {
        // An end tag is '/', a name and optional blanks. A start tag is a name, blanks, then '>'
        // or "/>". A ':' or any attribute leaves q at some other byte before '>', and the tag is
        // refused.
        const Byte* q = lt + 1;
        const bool fecha = q < gt && *q == '/';
        if (fecha) ++q;
        if (q >= gt || !inicioNome(*q)) return false;
        const Byte* nome = q;
        while (q < gt && parteNome(*q)) ++q;
        const qsizetype tamanho = q - nome;
        while (q < gt && espaco(*q)) ++q;
        if (fecha) {
            // An end tag must match the innermost open name byte for byte; with nothing open it is
            // refused.
            if (q != gt || profundidade_ == 0) return false;
            const std::string& aberto = pilha_[static_cast<size_t>(profundidade_ - 1)];
            if (static_cast<qsizetype>(aberto.size()) != tamanho || std::memcmp(aberto.data(), nome, aberto.size()) != 0)
                return false;
            m = {Tipo::Fim, nome, tamanho};
            return true;
        }
        bool vazio = false;
        if (q != gt) {
            if (*q != '/' || q + 1 != gt) return false;
            vazio = true;
        }
        // Once the root has closed, no second element may start. Depth is checked before the start
        // is counted: with maxima_ 2, <a><b> pass, and a third level inside b is refused because 2
        // + 1 > 2.
        if (raizFechada_ || tamanho > kNomeMaximo || profundidade_ + 1 > maxima_) return false;
        m = {vazio ? Tipo::Vazio : Tipo::Inicio, nome, tamanho};
        return true;
    }

    void aplicar(const Marca& m) {
        if (m.tipo == Tipo::Fim) {
            --profundidade_;
            ++marcas_;
            if (profundidade_ == 0) raizFechada_ = true;
            destino_.fim();
            return;
        }
        // pilha_ keeps its strings between elements and only grows, so a level's slot is
        // overwritten when reused.
        if (pilha_.size() <= static_cast<size_t>(profundidade_)) pilha_.emplace_back();
        pilha_[static_cast<size_t>(profundidade_)].assign(reinterpret_cast<const char*>(m.nome), static_cast<size_t>(m.tamanho));
        ++profundidade_;
        char16_t nome[kNomeMaximo];
        // Names are ASCII by the checks in marca, so each byte widens directly to one UTF-16 unit.
        for (qsizetype i = 0; i < m.tamanho; ++i) nome[i] = m.nome[i];
        ++marcas_;
        destino_.inicio(QStringView(nome, m.tamanho));
        // An empty element is reported as a start followed at once by an end, counting two marcas.
        if (m.tipo == Tipo::Vazio) aplicar({Tipo::Fim, m.nome, m.tamanho});
    }

    // The text from t to lt decoded into saida_: its length, or -1 when it
    // is not well formed or not of the subset. Outside the root only blanks
    // are allowed, and nothing is decoded.
    qsizetype texto(const Byte* s, const Byte* e) {
        if (s == e) return 0;
        if (profundidade_ == 0) {
            for (; s < e; ++s)
                if (!espaco(*s)) return -1;
            return 0;
        }
        // Decoding never yields more UTF-16 units than bytes read. Four UTF-8 bytes give at most
        // two units, and an entity of four or more bytes gives one or two, so e - s units always
        // suffice.
        if (saida_.size() < static_cast<size_t>(e - s)) saida_.resize(static_cast<size_t>(e - s));
        char16_t* o = saida_.data();
        // Writes one code point as UTF-16; for example, U+1F600 becomes 0xD83D then 0xDE00.
        auto por = [&o](quint32 c) {
            if (c >= 0x10000) {
                *o++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                *o++ = static_cast<char16_t>(c);
            }
        };
        while (s < e) {
            const Byte c = *s;
            if (c >= 0x20 && c < 0x80) {
                if (c == '&') {
                    s = entidade(s, e, por);
                    if (!s) return -1;
                    continue;
                }
                // The sequence "]]>" may not appear in character data.
                if (c == ']' && e - s >= 3 && s[1] == ']' && s[2] == '>') return -1;
                *o++ = c;
                ++s;
                continue;
            }
            if (c == '\n' || c == '\t') {
                *o++ = c;
                ++s;
                continue;
            }
            if (c == '\r') {
                // Line ends read as "\n", as every XML reader gives them.
                *o++ = u'\n';
                ++s;
                if (s < e && *s == '\n') ++s;
                continue;
            }
            // Any other control byte below 0x20 is not an XML character.
            if (c < 0x80) return -1;
            // UTF-8, checked strictly (no overlong forms, surrogates or
            // values beyond U+10FFFF).
            quint32 u;
            qsizetype n;
            // Lead bytes C0, C1 and F5–FF are refused here, so two-byte forms are never overlong.
            // For example, C3 A7 gives (0x03 << 6) | 0x27 = 0xE7.
            if (c >= 0xC2 && c <= 0xDF) {
                n = 2;
                u = c & 0x1F;
            } else if (c >= 0xE0 && c <= 0xEF) {
                n = 3;
                u = c & 0x0F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                n = 4;
                u = c & 0x07;
            } else {
                return -1;
            }
            // A sequence cut off at the text's end is refused. Texts always end at a '<' already
            // in the buffer, so this is malformed input, not a chunk boundary.
            if (e - s < n) return -1;
            for (qsizetype i = 1; i < n; ++i) {
                if (!continuacao(s[i])) return -1;
                u = (u << 6) | (s[i] & 0x3F);
            }
            // Three-byte forms below U+0800 are overlong, and those in D800–DFFF are surrogates.
            // Four-byte forms must lie in U+10000–U+10FFFF.
            if ((n == 3 && (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
                !caractereXml(u))
                return -1;
            por(u);
            s += n;
        }
        return o - saida_.data();
    }

    // A predefined entity or a character reference at s ('&'): where the
    // text goes on after it, nullptr when it is none of those.
    template <typename Por>
    static const Byte* entidade(const Byte* s, const Byte* e, Por& por) {
        // The ';' is looked for only in the first 12 bytes. This bounds a reference to ten
        // characters between '&' and ';' and keeps v far from overflow.
        const auto* ponto = static_cast<const Byte*>(std::memchr(s, ';', static_cast<size_t>(std::min<qsizetype>(e - s, 12))));
        if (!ponto) return nullptr;
        const Byte* n = s + 1;
        const qsizetype tam = ponto - n;
        auto igual = [&](const char* nome) {
            return static_cast<size_t>(tam) == std::strlen(nome) && std::memcmp(n, nome, static_cast<size_t>(tam)) == 0;
        };
        if (igual("lt")) por('<');
        else if (igual("gt")) por('>');
        else if (igual("amp")) por('&');
        else if (igual("apos")) por('\'');
        else if (igual("quot")) por('"');
        else if (tam >= 2 && n[0] == '#') {
            const bool hex = n[1] == 'x';
            const Byte* d = n + (hex ? 2 : 1);
            if (d == ponto) return nullptr;
            quint64 v = 0;
            for (; d < ponto; ++d) {
                const Byte c = *d;
                int digito;
                if (c >= '0' && c <= '9') digito = c - '0';
                else if (hex && c >= 'a' && c <= 'f') digito = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') digito = c - 'A' + 10;
                else return nullptr;
                v = v * (hex ? 16 : 10) + static_cast<quint64>(digito);
            }
            // Code points outside the XML character set, such as &#0;, are refused.
            if (v > 0x10FFFF || !caractereXml(static_cast<quint32>(v))) return nullptr;
            por(static_cast<quint32>(v));
        } else {
            return nullptr;
        }
        return ponto + 1;
    }

    QIODevice& d_;
    EventosXML& destino_;
    const int maxima_;
    const std::atomic<bool>* parar_;
    QByteArray buf_;
    // ini_ is where the unread part starts and fim_ is where the bytes read end, both as offsets
    // in buf_.
    qsizetype ini_ = 0, fim_ = 0;
    bool fimDoArquivo_ = false;
    std::vector<char16_t> saida_;
    std::vector<std::string> pilha_;  // the open elements' names, outermost first
    int profundidade_ = 0;
    bool raizFechada_ = false;
    // Starts and ends handed on, including both events of an empty element.
    qint64 marcas_ = 0;
};

} // namespace

// Each call reads with fresh state, starting from the device's current position.
Varredura VarrerXML(QIODevice& dispositivo, EventosXML& destino, int profundidadeMaxima, const std::atomic<bool>* parar) {
    return Varredor(dispositivo, destino, profundidadeMaxima, parar).rodar();
}

} // namespace kivaro
