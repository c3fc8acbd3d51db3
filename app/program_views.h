#pragma once
// The program's views joined to its frame and document: the browser view
// (folder tree, board, list) and the viewer in the view's viewer slot.
//
//   AttachProgramViews   for CFD3App::SetViewMaker

class CFD3App;

// The frame owns the views from here on.
void AttachProgramViews(CFD3App& app);
