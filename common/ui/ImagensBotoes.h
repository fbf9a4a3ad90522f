#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace kivaro {

// The store of the standard button pictures that every window copies by name
// (Spd_Prior, Spd_Gravar, spd_Camera …). The main window exposes it; the
// pictures are drawn once, on first use.
class ImagensBotoes {
public:
    static ImagensBotoes& padrao();
    // The picture of that name (case ignored); a null icon for an unknown name.
    QIcon imagem(const QString& nome) const;
    QStringList nomes() const;

private:
    ImagensBotoes();
    struct Dados;
    Dados* d_;
};

// The button-picture store of the main window.
inline QIcon ImagemBotao(const QString& nome) { return ImagensBotoes::padrao().imagem(nome); }

} // namespace kivaro
