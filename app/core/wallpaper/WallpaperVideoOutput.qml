import QtQuick
import QtMultimedia

// The surface a playing wallpaper video is drawn into. Its own file, loaded by URL only once a
// player decodes video: importing QtMultimedia loads the media framework's QML plugin, which a
// screen with the still picture, or one not yet drawn, never needs.
VideoOutput {
    objectName: "videoBackgroundOutput"
    fillMode: VideoOutput.Stretch
}
