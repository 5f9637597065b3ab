// Start-up of the control page.
import './main.css';
import { attachColourSwatches } from './colour_swatch.js';
import { attachConfirmDialog } from './confirm_dialog.js';
import { openMessageStore } from './message_store.js';
import { attachMessagesView, refreshCounters } from './messages_view.js';
import { attachOrders } from './orders.js';
import { attachListTransfer } from './list_transfer.js';
import { createPublisher } from './publish.js';
import { keepControls, restoreControls } from './session_controls.js';
import { openSettingsStore } from './settings_store.js';
import { createShowNote } from './show_note.js';
import { attachSettingsView } from './settings_view.js';
import { runUpdateFlow } from './update_flow.js';
import { showView } from './views.js';

function startControlPage(doc, storage, session) {
  const { entries, save } = openMessageStore(storage);
  // Before any control is wired: a number field takes its text as it stands then. The settings
  // kept between runs come first; a page loaded again within the run then takes what it had.
  const settings = openSettingsStore(doc, storage);
  const onInThisRun = restoreControls(doc, session);
  const showNote = createShowNote(doc);
  const { publish, publishInBackground, listChanged } = createPublisher(doc, entries, {
    beforeSend: () => {
      keepControls(doc, session);
      settings.save();
    },
    onRecord: (record) => showNote.follow(record),
  });

  // Every change to the list: counters, then storage, then the overlay.
  const runChangeStep = () => {
    refreshCounters(doc, entries);
    try {
      save();
    } catch (error) {
      console.error('[velumetra] messages not saved:', error);
    }
    listChanged();
    publishInBackground();
  };

  const askConfirmation = attachConfirmDialog(doc);
  const { setPower, sendPowerOrder } = attachOrders(doc, { publish, showNote });
  attachSettingsView(doc, {
    publishInBackground,
    keepSettings: settings.save,
    showMessages: () => showView(doc, 'messages'),
  });
  attachColourSwatches(doc);
  const { drawList, appendEntries } = attachMessagesView(doc, {
    entries,
    askConfirmation,
    runChangeStep,
  });
  attachListTransfer(doc, { entries, appendEntries });
  doc.getElementById('to-settings').addEventListener('click', () => showView(doc, 'settings'));

  drawList();
  refreshCounters(doc, entries);
  if (onInThisRun !== null) {
    // The overlay is handed back its last orders by the shell itself; this page only shows them.
    setPower(onInThisRun);
    publishInBackground();
  } else if (settings.resume) {
    // A new start that resumes: the overlay gets the record and the order whenever it listens.
    setPower(true);
    sendPowerOrder();
  } else {
    setPower(false);
    publishInBackground();
  }
  runUpdateFlow(); // runs on by itself: the page is usable meanwhile
  console.log('[velumetra] control ready · backend online');
}

startControlPage(document, window.localStorage, window.sessionStorage);
