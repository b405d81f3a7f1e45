// The player window: its handlers, chapter pages, chapter paging, playback and
// the advance on play-state changes.
#pragma once

#include "platform/ui/runtime.h"

void PlayerModule_Init();
void SpareModule_Init();

// Player window
void PlayerWindow_Created();
bool PlayerWindow_CloseQuery();
void AnimatePlayerStatus();
void BalloonTip_Event(int unused);
void LoginPage_Event();

// Chapter pages
void LoadChapterPage(int resumeFlag);
std::string PlayerPageCounterText(int count, int page);

// Chapter paging
void FirstChapterPage();
void PreviousChapterPage();
void NextChapterPage();
void LastChapterPage();
void GoToChapterPage();

// Playback and the advance on play-state changes
void PlaySelectedChapter();
void Player_PlayStateChanged(int state);
std::string BalloonText(const std::string& title, int chapterPage, int chapterIndex);

// Binds every player handler routine by the names the forms use.
void BindPlayerHandlers(ui::HandlerTable& table);
