// The user's side of a frame: the camera in hand (mouse and its keys), the
// help, pictures saved with a key and the messages that tell of them, and
// the protocol's camera and text lines that let a driver check them.
//
// Keys: F frames every shown value, C goes back to the scene's camera,
// H or F1 shows and hides the help, P saves the frame as a PNG picture.
#ifndef VIEWER_CONTROLS_H
#define VIEWER_CONTROLS_H

#include <string>
#include <vector>

#include "camera_control.h"
#include "display.h"
#include "frame_step.h"
#include "overlay.h"
#include "scene_host.h"

namespace viewer {

class Controls {
public:
    // pictures: the folder pictures are saved in (empty: the current one).
    explicit Controls(std::string pictures) : pictures_(std::move(pictures)) {}

    // The window's mouse and keys since the last frame; with camera false
    // (a replay, whose frames bring their own camera) only the help and
    // pictures, the mouse and the camera's keys left alone.
    void Take(const WindowEvents& events, SceneHost& host, int width, int height, bool camera);
    // The camera in the hand, for the frame's input (FrameInput::camera).
    vop_host::CameraPose Camera(int width, int height) const { return camera_.Pose(width, height); }
    // The overlay's status: what the host tells, whether the frame's camera
    // is the user's, and the help and the passing message.
    Status MakeStatus(const std::string& title, const std::string& error, bool paused, bool userCamera);
    // After the frame is drawn, before Present: a picture asked for is
    // saved. The protocol's lines to print: "picture PATH" or "picture
    // failed MESSAGE", and "camera scene|user view M11 .. M44 projection M11
    // .. M44" when the matrices on the device changed (user: the frame's
    // camera was the user's).
    std::vector<std::string> AfterDraw(SceneHost& host, bool userCamera);
    // "text F paused=P fps=N KIND[:NAME]=X,Y,W,H[,TEXT] ...": the
    // overlay's boxes of frame F, texts as words (%XX escapes).
    static std::string TextLine(long frame, const Sketch& sketch, const Status& status, double fps);

private:
    void Say(const std::string& message);

    CameraControl camera_;
    std::string pictures_;
    bool help_ = false;
    bool pictureAsked_ = false;
    std::string message_;
    ULONGLONG messageUntil_ = 0;
    std::string lastCamera_;
};

}  // namespace viewer

#endif  // VIEWER_CONTROLS_H
