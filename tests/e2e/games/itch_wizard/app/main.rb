# Walks the Itch wizard as a developer would from the console, answering
# each prompt, then quits. No packaging tool is installed here, so the
# wizard must report the packaging as failed.
def tick args
  return unless args.state.tick_count == 1

  itch = $wizards.itch
  itch.restart
  itch.set_dev_id("e2e-dev")
  itch.set_dev_title("E2E Studio")
  itch.set_game_id("itch_wizard")
  itch.set_game_title("Itch \"Wizard\" $(touch P1)")
  itch.set_version("2.0")
  itch.set_icon("metadata/icon.png")
  $tarvik.log_info("deploy result: #{itch.wizard_status[:deploy][:result].inspect}")
  $tarvik.request_quit
end
