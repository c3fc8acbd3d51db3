/*
 * Construction hands the parent to CLead, and destruction adds no step of its own.
 */
#include "dialogs/image_ctrl.h"

CImageCtrl::CImageCtrl(QWidget* parent) : CLead(parent) {}
CImageCtrl::~CImageCtrl() = default;
