#pragma once

#include "platform/dataset/RecordSet.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace kivaro {

// The standard data module: one master record set written through the SQL
// provider, a lookup set, and the operation log of every save and deletion.
//
// A descendant sets the master's statement and fields and the log names in its
// constructor, then calls Criar():
//   cdsTABM1.setCommandText("SELECT ... FROM CAD0011 A WHERE A.CODIGO = :PARCODIGO");
//   cdsTABM1.addField(FieldDef::integer("CODIGO").asKey());
//   FsNomeTabela = "CAD0011"; FsModulo = "CAD0014"; FsCampoChave = "CODIGO";
//   Criar();
// and overrides the event methods it needs, calling the base's.
class TDMPADRAO001 : public QObject {
    Q_OBJECT
public:
    explicit TDMPADRAO001(QObject* parent = nullptr);
    ~TDMPADRAO001() override;

    // Opens the master (the data module's creation).
    void Criar();
    // Reads the master again for the code (parameter "PAR" + FsCampoChave);
    // "Código não cadastrado" when nothing came back. A pending edit or
    // insertion is saved first, as before any re-read: nothing typed is lost.
    void PesquisaRapida(const QVariant& vCodigo);

    RecordSet cdsTABM1{QStringLiteral("cdsTABM1")};
    RecordSet cdsLOOKUP{QStringLiteral("cdsLOOKUP")};

    QString FsNomeTabela;
    QString FsModulo;
    QString FsCampoChave;
    QString FsDescricaoLog;
    QVariant FvCodigoChave;

    // Handlers offered for detail sets: no insertion without a master record;
    // a deletion puts the master into edit state so that it is written with it.
    void DetalheBeforeInsert(RecordSet& detalhe);
    void DetalheBeforeDelete(RecordSet& detalhe);
    // Gives a descendant's detail set the SQL provider, the refused-row
    // messages and the two handlers above.
    void LigarEventosDetalhe(RecordSet& detalhe);

signals:
    // true when the master went into editing or inserting (the window's
    // record search off, field searches on); after save and cancel, whether
    // it is still editing.
    void edicaoAlterada(bool editando);

protected:
    // Master events; descendants extend them and call these.
    virtual void cdsTABM1BeforeInsert(RecordSet& rs);
    virtual void cdsTABM1BeforeRefresh(RecordSet& rs);
    virtual void cdsTABM1BeforePost(RecordSet& rs);
    virtual void cdsTABM1AfterPost(RecordSet& rs);
    virtual void cdsTABM1AfterCancel(RecordSet& rs);
    virtual void cdsTABM1BeforeDelete(RecordSet& rs);
    // Applies the deletion; the "E" row is logged only when it was written.
    virtual void cdsTABM1AfterDelete(RecordSet& rs);

    void gravarLog(const QString& sOperacao);
};

// The standard data module with one detail set nested in the master: its
// changes are written with the master's.
class TDMPADRAO002 : public TDMPADRAO001 {
    Q_OBJECT
public:
    explicit TDMPADRAO002(QObject* parent = nullptr);

    // Nests cdsTABD1 in the master with (detail field, master field) links.
    void LigarDetalhe(const std::vector<std::pair<QString, QString>>& links);

    RecordSet cdsTABD1{QStringLiteral("cdsTABD1")};
};

} // namespace kivaro
