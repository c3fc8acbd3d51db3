#pragma once
// PaintNow: draws a window at once, for a window that must show its state
// before work that holds the GUI thread. Unlike a pass of the event loop it
// serves nothing else: only the layouts waiting to be done are done first,
// so the picture has its geometry, while posted commands, timers and input
// wait for the loop the caller returns to.

class QWidget;

void PaintNow(QWidget* window);
