// Start-up of the control page.
import './main.css';
import { attachConfirmDialog } from './confirm_dialog.js';
import { openMessageStore } from './message_store.js';
import { attachMessagesView, refreshCounters } from './messages_view.js';
import { attachOrders } from './orders.js';
import { attachListTransfer } from './list_transfer.js';
import { createPublisher } from './publish.js';
import { keepControls, restoreControls } from './session_controls.js';
import { attachSettingsView } from './settings_view.js';
import { runUpdateFlow } from './update_flow.js';
import { showView } from './views.js';

function startControlPage(doc, storage, session) {
  const { entries, save } = openMessageStore(storage);
  // Before any control is wired: a number field takes its text as it stands then.
  const wasOn = restoreControls(doc, session);
  const { publish, publishInBackground } = createPublisher(doc, entries, {
    beforeSend: () => keepControls(doc, session),
  });

  // Every change to the list: counters, then storage, then the overlay.
  const runChangeStep = () => {
    refreshCounters(doc, entries);
    try {
      save();
    } catch (error) {
      console.error('[velumetra] messages not saved:', error);
    }
    publishInBackground();
  };

  const askConfirmation = attachConfirmDialog(doc);
  const setPower = attachOrders(doc, { publish });
  attachSettingsView(doc, { publishInBackground, showMessages: () => showView(doc, 'messages') });
  const { drawList, appendEntries } = attachMessagesView(doc, {
    entries,
    askConfirmation,
    runChangeStep,
  });
  attachListTransfer(doc, { entries, appendEntries });
  doc.getElementById('to-settings').addEventListener('click', () => showView(doc, 'settings'));

  drawList();
  refreshCounters(doc, entries);
  // The overlay is handed back its last orders by the shell itself; this page only shows them
  // and sends no order of its own at start.
  setPower(wasOn);
  publishInBackground();
  runUpdateFlow(); // runs on by itself: the page is usable meanwhile
  console.log('[velumetra] control ready · backend online');
}

startControlPage(document, window.localStorage, window.sessionStorage);
