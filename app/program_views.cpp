#include "app/program_views.h"

#include "browser/fd3_view.h"
#include "shell/fd3_app.h"
#include "shell/main_frame.h"
#include "viewer/viewer_frame.h"

void AttachProgramViews(CFD3App& app) {
  auto* view = new CFD3View(app.Frame());
  view->AttachDocument(app.Document());
  view->AttachToFrame(app.Frame());
  view->OnInitialUpdate();
  view->FollowApplicationState();
  // The viewer face lives in the view's viewer slot; the frame reaches it
  // through its viewer interface, the board through the view's opener.
  auto* viewer = new ViewerFrame(app.Frame(), view->GetViewerContainer());
  app.Frame()->SetViewerFace(viewer);
  viewer->SetRefreshThumbnail([view](int kind, int number) { view->RefreshThumbnail(kind, number); });
  view->AttachViewerToFrame();
  view->SetViewerOpener([view](int entryIndex, int page) {
    view->SwitchToViewerMode(entryIndex, page);
    return view->viewerShown();
  });
}
