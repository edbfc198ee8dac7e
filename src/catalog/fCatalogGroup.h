// The brand dialog ("Catalog Group") of the leather panel: the shop dialog's
// layout with its own caption and name label.
#pragma once

#include "catalog/fCatalogShop.h"

class TfrmCatalogGroup : public TCatalogNameDialog {
    Q_OBJECT
public:
    explicit TfrmCatalogGroup(QWidget* parent = nullptr);
};
