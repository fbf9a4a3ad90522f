#pragma once

#include <QWidget>
#include <memory>

class QPushButton;

namespace kivaro {

class DataGrid;
class TDMMensagem;

// "Mensagens": the company's notices; a notice is marked read when the user
// moves onto it; unread ones are bold; all can be deleted at once.
class TfrmMensagem : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMensagem(QWidget* parent = nullptr);
    ~TfrmMensagem() override;

    TDMMensagem* dm() const { return dm_.get(); }
    DataGrid* grid = nullptr;
    QPushButton* btnApagar = nullptr;
    QPushButton* spFechar = nullptr;

    void btnApagarClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<TDMMensagem> dm_;
    bool marcando_ = false;
};

} // namespace kivaro
