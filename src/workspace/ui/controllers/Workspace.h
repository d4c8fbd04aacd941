#pragma once
// What a feature controller sees of the main window: its grids, the grid the user is
// in, the page in front and the few updates a command asks of it. The main window is
// one; a test gives a controller a small stand-in instead.
#include "workspace/ui/GridId.h"

#include <QList>

class CurrentRowModel;
class QWidget;
class TDBGrid;

class Workspace {
public:
    virtual ~Workspace() = default;

    // The window the commands' dialogs belong to; disabled while a command works.
    virtual QWidget *shellWindow() = 0;
    virtual TDBGrid *currentGrid() const = 0;
    virtual TDBGrid *grid(GridId id) const = 0;
    virtual QList<TDBGrid *> grids() const = 0;  // the data grids, without the detail panel's
    virtual CurrentRowModel *upperDetailModel() const = 0;
    // 0 device work, 1 external data.
    virtual int leftPage() const = 0;
    virtual void setExtDataState(ExtDataState state) = 0;
    // The external-data page was emptied: its actions follow.
    virtual void externalDataCleared() = 0;
    virtual void updateBufferCount() = 0;
    virtual void updateNavigator() = 0;
};
