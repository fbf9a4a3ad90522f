/*
 * Parses an edit-mask string into one Posicao per display character and then uses that list for
 * display, unmasking, typed input and validation. The constructor fills posicoes_, salvaLiterais_
 * and branco_ once. formatar and removerMascara convert between a stored value and its display
 * text. digitar, apagar and posicaoInvalida work on a display text of tamanho() characters;
 * digitar first rebuilds a shorter one.
 */
#include "common/Mascara.h"

namespace kivaro {

namespace {
bool ehDigito(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
// Letters of the plain alphabet, either case (no accented ones: tax numbers).
bool ehLetra(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
} // namespace

MascaraEdicao::MascaraEdicao(const QString& mascara) : texto_(mascara) {
    qsizetype i = 0;
    const qsizetype n = mascara.size();
    // Field 1: the mask proper, up to the first ";" that is not escaped.
    for (; i < n; ++i) {
        const QChar c = mascara[i];
        // An escaped ";" never reaches this test, since the backslash branch takes it as a
        // literal.
        if (c == u';') break;
        Posicao p;
        if (c == u'\\') {
            // A trailing backslash has nothing to escape, so it stays as a literal backslash.
            if (i + 1 < n) ++i;
            p.literal = mascara[i];
        } else if (c == u'0') {
            p.tipo = Tipo::Digito;
        } else if (c == u'9') {
            p.tipo = Tipo::DigitoOpcional;
        } else if (c == u'#') {
            p.tipo = Tipo::DigitoOuSinal;
        } else if (c == u'A') {
            p.tipo = Tipo::Alfanumerico;
        } else if (c == u'a') {
            p.tipo = Tipo::AlfanumericoOpcional;
        } else {
            p.literal = c;
        }
        posicoes_.push_back(p);
    }
    // With no ";" the member defaults hold: literals stored, "_" as the blank.
    if (i >= n) return;
    // Field 2: whether literals are stored.
    ++i;
    const qsizetype fim2 = mascara.indexOf(u';', i);
    const QString campo2 = mascara.mid(i, fim2 < 0 ? -1 : fim2 - i);
    // Any text but "0", including an empty field, keeps the literals.
    salvaLiterais_ = campo2.trimmed() != QLatin1String("0");
    // Field 3: the blank character.
    if (fim2 >= 0 && fim2 + 1 < n) branco_ = mascara[fim2 + 1];
}

bool MascaraEdicao::ehLiteral(int pos) const {
    return pos >= 0 && pos < tamanho() && posicoes_[static_cast<std::size_t>(pos)].tipo == Tipo::Literal;
}

bool MascaraEdicao::obrigatoria(int pos) const {
    if (pos < 0 || pos >= tamanho()) return false;
    const Tipo t = posicoes_[static_cast<std::size_t>(pos)].tipo;
    return t == Tipo::Digito || t == Tipo::Alfanumerico;
}

bool MascaraEdicao::aceita(int pos, QChar c) const {
    if (pos < 0 || pos >= tamanho()) return false;
    const Posicao& p = posicoes_[static_cast<std::size_t>(pos)];
    switch (p.tipo) {
    case Tipo::Literal:
        return c == p.literal;
    case Tipo::Digito:
    case Tipo::DigitoOpcional:
        return ehDigito(c);
    case Tipo::DigitoOuSinal:
        return ehDigito(c) || c == u'+' || c == u'-';
    case Tipo::Alfanumerico:
    case Tipo::AlfanumericoOpcional:
        return ehDigito(c) || ehLetra(c);
    }
    return false;
}

QString MascaraEdicao::formatar(const QString& valor) const {
    QString r;
    r.reserve(tamanho());
    qsizetype k = 0;
    for (const Posicao& p : posicoes_) {
        if (p.tipo == Tipo::Literal) {
            r.append(p.literal);
            // Example, mask "00000\-999;0; " and value "88010001": five digits, then "-" without
            // using a value character, then "001", giving "88010-001". With stored literals the
            // value "88010-001" gives the same text, its "-" consumed here.
            if (salvaLiterais_ && k < valor.size() && valor[k] == p.literal) ++k;
        } else {
            // Value characters are placed without being checked against the placeholder; aceita
            // and posicaoInvalida do the checking.
            r.append(k < valor.size() ? valor[k++] : branco_);
        }
    }
    return r;
}

QString MascaraEdicao::removerMascara(const QString& textoExibido) const {
    QString r;
    for (int i = 0; i < tamanho() && i < textoExibido.size(); ++i) {
        const QChar c = textoExibido[i];
        if (ehLiteral(i)) {
            if (salvaLiterais_) r.append(c);
        } else if (c != branco_ && c != u' ') {
            r.append(c);
        } else if (salvaLiterais_) {
            r.append(u' ');
        }
    }
    if (salvaLiterais_) {
        while (!r.isEmpty() && r.back() == u' ') r.chop(1);
    }
    return r;
}

int MascaraEdicao::proximaEditavel(int pos) const {
    if (pos < 0) pos = 0;
    while (pos < tamanho() && ehLiteral(pos)) ++pos;
    return pos;
}

int MascaraEdicao::anteriorEditavel(int pos) const {
    if (pos >= tamanho()) pos = tamanho() - 1;
    while (pos >= 0 && ehLiteral(pos)) --pos;
    return pos;
}

bool MascaraEdicao::digitar(QString& textoExibido, int& pos, QChar c) const {
    // A text shorter than the mask, such as an empty one, is rebuilt through its stored value
    // first so the indexing below stays in range.
    if (textoExibido.size() < tamanho()) textoExibido = formatar(removerMascara(textoExibido));
    int p = pos;
    // A typed literal jumps to its own position when it lies ahead.
    if (ehLiteral(p) && aceita(p, c)) {
        pos = proximaEditavel(p + 1);
        return true;
    }
    p = proximaEditavel(p);
    // Past the last placeholder, or a refused character: pos stays where it was.
    if (p >= tamanho() || !aceita(p, c)) return false;
    // Only plain letters are upper-cased; digits and signs go in as typed.
    textoExibido[p] = ehLetra(c) ? c.toUpper() : c;
    pos = proximaEditavel(p + 1);
    return true;
}

void MascaraEdicao::apagar(QString& textoExibido, int pos) const {
    // Literal positions and positions past the text are never blanked.
    if (pos < 0 || pos >= tamanho() || pos >= textoExibido.size() || ehLiteral(pos)) return;
    textoExibido[pos] = branco_;
}

int MascaraEdicao::posicaoInvalida(const QString& textoExibido) const {
    for (int i = 0; i < tamanho(); ++i) {
        const QChar c = i < textoExibido.size() ? textoExibido[i] : branco_;
        // A placeholder holding the blank or a space counts as empty; a literal position is never
        // empty and must hold its own literal.
        const bool vazio = !ehLiteral(i) && (c == branco_ || c == u' ');
        if (vazio) {
            if (obrigatoria(i)) return i;
            continue;
        }
        if (!aceita(i, c)) return i;
    }
    return -1;
}

// A new MascaraEdicao is parsed on each call.
QString FormatarMascara(const QString& sMascara, const QString& valor) { return MascaraEdicao(sMascara).formatar(valor); }

} // namespace kivaro
