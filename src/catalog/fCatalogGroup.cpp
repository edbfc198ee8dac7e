// The brand dialog (see the header).
#include "catalog/fCatalogGroup.h"

TfrmCatalogGroup::TfrmCatalogGroup(QWidget* parent)
    : TCatalogNameDialog(QStringLiteral("frmCatalogGroup"), QStringLiteral("Catalog Group"),
                         QStringLiteral("Catalog Group Name:"), QStringLiteral("lblCatalogGroupName"), parent) {}
