#pragma once

#include <QDialog>

namespace kivaro {

// Information screen: how to keep the "data" folder safe when the computer's
// operating system is reinstalled.
class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr);
};

} // namespace kivaro
