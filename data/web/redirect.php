<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><title>Thank you for playing</title></head>
<body>
<h1>Thank you for playing</h1>
<p>The page opened when the game closes.</p>
<p>A sample page of the development server.</p>
</body>
</html>
