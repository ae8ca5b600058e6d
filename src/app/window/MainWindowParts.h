#pragma once
// What the parts of the main window (construction, menus, tabs, focus,
// closing) share: the window's own header and the widgets it wires together.

#include "app/window/MainWindow.h"
#include "records/window/ProjectSearchBar.h"

#include <utility>
#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/window/icons/ImageListMain.h"
#include "planning/window/PlannerCalendar.h"
#include "platform/core/Dialogs.h"
#include "records/window/DetailTab.h"
#include "records/window/ProjectList.h"
#include "platform/core/log/HotLog.h"
#include "services/window/HotLogMemo.h"
#include "services/core/updatecheck/UpdateCheck.h"
#include "records/window/TabFrame.h"
#include "platform/window/KeyHints.h"
#include "planning/window/CalendarMarksView.h"
#include "planning/window/TermineTab.h"
#include "planning/window/ToDoTab.h"
#include "store/window/Looks.h"
