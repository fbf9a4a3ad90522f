/*
 * Keeps a process-wide table from screen class name to factory, filled by RegisterClass and read
 * by CriarTelaRegistrada, plus guarded pointers to the open child screens, which QPointer clears
 * by itself when a screen is destroyed.
 */
#include "app/RegistroTelas.h"

#include <QHash>

namespace kivaro {

QPointer<QWidget> frmCAD0014;
QPointer<QWidget> frmCAD0030;
QPointer<QWidget> frmFAT0001;
QPointer<QWidget> frmHistoricoVenda;
QPointer<QWidget> frmSincronizar;
QPointer<QWidget> frmMensagem;
QPointer<QWidget> frmImagem;

namespace {
QHash<QString, FabricaTela>& registro() {
    // A function-local static, so the table exists before the first registration whatever the
    // order of static initialisation.
    static QHash<QString, FabricaTela> r;
    return r;
}
} // namespace

void RegisterClass(const QString& sClasse, FabricaTela fabrica) { registro().insert(sClasse, std::move(fabrica)); }

void UnRegisterClass(const QString& sClasse) { registro().remove(sClasse); }

bool ClasseRegistrada(const QString& sClasse) { return registro().contains(sClasse); }

QWidget* CriarTelaRegistrada(const QString& sClasse, QWidget* dono) {
    auto it = registro().constFind(sClasse);
    // An unknown name and an empty factory both give nullptr; a factory may also return nullptr
    // itself.
    if (it == registro().constEnd() || !*it) return nullptr;
    return (*it)(dono);
}

} // namespace kivaro
