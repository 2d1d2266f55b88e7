#pragma once

#include "appTestSupport.h"
#include "unMainFrm.h"
#include "unOptions.h"

#include <functional>
#include <memory>

// Tests of the main window: each MakeForm makes the window anew over a global data module of
// its own. A fixture whose fakes the window uses while it goes (the save question of its
// closing table) drops the window in its own destructor, before those fakes go.
class TMainFormTest : public TAppTest {
protected:
    ~TMainFormTest() override { DropForm(); }

    // The window over a global data module made with the further arguments; beforeForm, when
    // given, runs between the two, on the settings the window is about to read.
    TMainForm& MakeForm(const QStringList& more = {}, const std::function<void()>& beforeForm = {})
    {
        DropForm();
        m_global = MakeGlobal(more);
        if (beforeForm) beforeForm();
        m_form = std::make_unique<TMainForm>();
        // The start-up table opens from the event loop, by the start mode as it stands then:
        // nothing opens by itself unless a test sets another mode before that loop runs.
        Options().Main().StartMode().SetValue(2);
        return *m_form;
    }
    void DropForm()
    {
        m_form.reset();
        m_global.reset();
    }

    std::unique_ptr<TGlobal> m_global;
    std::unique_ptr<TMainForm> m_form;
};
