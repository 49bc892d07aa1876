/*
 * Screen 18, the chart test of developer builds: the song-play layout with a
 * load and a play button over a note field of its own. Load opens the chart
 * chooser on the music folder and loads the chosen chart in the tutorial
 * form, which carries its own header; a chart that does not load is
 * explained in a box and the chart loaded before stays. Play is disabled
 * until a chart has loaded; it stops the background music and plays the
 * chart from one bar before its start, afresh each time it is pressed. The
 * field is played with the keys of the options on the input device the
 * server selection chose (the dance mat only while one is plugged in), each
 * press judged at its own time. It has no way out of its own.
 */
#pragma once

#include "State/NoteTestLog.h"
#include "State/StateBase.h"

#include <cstdint>
#include <memory>
#include <string>

class CCtlBase;
class CNoteFileDlg;
class CNotePlayer;

class CStateNote : public IState {
public:
    static constexpr const char* kLayout = "QelGamePlay.xml";

    CStateNote();
    ~CStateNote() override;

    void Initialize() override;
    void Leave() override {}
    void OnUpdate() override;
    void Render() override;

    void OnLoadClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnPlayClick(int code, CCtlBase* sender, std::uint32_t param);

    CNotePlayer* GetPlayer() const { return m_player.get(); }
    CNoteFileDlg* GetChooser() const { return m_chooser.get(); }
    // The chart file loaded last ("music\" and its name), empty before one.
    const std::string& GetChartName() const { return m_chartName; }

private:
    // The chooser's choice, once it has closed.
    void TakeChoice();
    // Loads a chart into an engine that stops playing; false, with the box
    // that says why, when it does not load.
    bool LoadChart(const std::string& name);

    CCtlBase* m_loadButton = nullptr;
    CCtlBase* m_playButton = nullptr;
    std::unique_ptr<CNotePlayer> m_player;
    std::unique_ptr<CNoteFileDlg> m_chooser;
    std::string m_chartName;
    CNoteTestLog m_testLog;
    bool m_picturesLoaded = false;
};
