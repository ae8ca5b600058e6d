/*
 * Keeps the planner calendar's marks in step with the project data for the month being shown. The
 * constructor connects the calendar's MonthChanged signal, so each month change reloads inside
 * links::Guard. A reload clears all markers and asks LoadMonthMarks for the month of the selected
 * date. It then adds appointments as squares and to-dos as circles, all in red. BuildLegend
 * refills a menu with a title, a separator and one entry for each kind.
 */
#include "planning/window/CalendarMarksView.h"

#include <QMenu>

#include "platform/window/icons/ImageListMain.h"
#include "planning/core/CalendarMarks.h"
#include "planning/window/PlannerCalendar.h"
#include "platform/window/TextEntry.h"

namespace {
const QColor kMarkRed(Qt::red);
}

TCalendarMarksView::TCalendarMarksView(TPlannerCalendar *calendar, TDataModule1 &dm, QObject *parent)
    : QObject(parent), calendar_(calendar), dm_(dm) {
    calendar_->setToolTipDuration(-1);
    connect(calendar_, &TPlannerCalendar::MonthChanged, this, &TCalendarMarksView::PlannerCalendarMonthChange);
}

void TCalendarMarksView::LoadCalendarMarks() {
    // ClearMarkers repaints only if markers existed, so an empty month costs no paint here.
    calendar_->ClearMarkers();
    const QList<planning::TCalendarMark> marks = planning::LoadMonthMarks(dm_, calendar_->SelectedDate());
    using Kind = planning::TCalendarMark::Kind;
    // One batch per kind: the calendar repaints once for each.
    for (Kind kind : {Kind::Appointment, Kind::ToDo}) {
        const auto shape = kind == Kind::Appointment ? TPlannerCalendar::Shape::Square : TPlannerCalendar::Shape::Circle;
        // Repaints asked for by AddMarker are held back until EndUpdate, so a month with many
        // marks is not drawn once per mark.
        calendar_->BeginUpdate();
        for (const planning::TCalendarMark &m : marks)
            if (m.kind == kind) calendar_->AddMarker(m.date, shape, kMarkRed, m.hint);
        calendar_->EndUpdate();
    }
    // AddMarker asks for a repaint only for the first mark of a day in the shown month, so this
    // call makes sure the calendar is redrawn in every case.
    calendar_->update();
}

void TCalendarMarksView::PlannerCalendarMonthChange() {
    links::Guard([this] { LoadCalendarMarks(); });
}

void TCalendarMarksView::BuildLegend(QMenu *menu) {
    menu->clear();
    menu->addAction(QStringLiteral("Legende:"));
    menu->addSeparator();
    menu->addAction(ImageListMain::Icon(ImageListMain::LegendAppointment), QStringLiteral("Termin"));
    menu->addAction(ImageListMain::Icon(ImageListMain::LegendToDo), QStringLiteral("ToDo-Eintrag"));
}
