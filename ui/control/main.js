// Start-up of the control page.
import './main.css';
import { attachConfirmDialog } from './confirm_dialog.js';
import { openMessageStore } from './message_store.js';
import { attachMessagesView, refreshCounters } from './messages_view.js';
import { attachOrders } from './orders.js';
import { createPublisher } from './publish.js';
import { attachSettingsView } from './settings_view.js';
import { runUpdateFlow } from './update_flow.js';
import { showView } from './views.js';

function startControlPage(doc, storage) {
  const { entries, save } = openMessageStore(storage);
  const { publish, publishInBackground } = createPublisher(doc, entries);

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
  const drawList = attachMessagesView(doc, { entries, askConfirmation, runChangeStep });
  doc.getElementById('to-settings').addEventListener('click', () => showView(doc, 'settings'));

  drawList();
  refreshCounters(doc, entries);
  setPower(false);
  publishInBackground();
  runUpdateFlow(); // runs on by itself: the page is usable meanwhile
  console.log('[velumetra] control ready · backend online');
}

startControlPage(document, window.localStorage);
