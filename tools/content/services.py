"""Service objects both gameplay scenes and the menu carry: the reminder
notifications (MyNotificationScript) sent while the game is in the background."""
from scene import comp, obj

# Smilies by number: 3 is the racing car, 5 the trophy, 12 the gift box.
REMINDERS = [
    dict(title="Your car is getting cold", notificationTxt="The ramps are waiting. One more jump?", hours=24,
         smily=3),
    dict(title="A new daily reward is ready", notificationTxt="Come back and claim today's coins.", hours=24,
         smily=12),
    dict(title="Beat your best run", notificationTxt="The next level will not finish itself.", hours=24, smily=5),
]


def notifications():
    return obj("Notifications", components=[comp("MyNotificationScript", notification=REMINDERS, testing=False)])
